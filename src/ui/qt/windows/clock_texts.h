#pragma once
// Times and dates as the user's regional settings write them.

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>

namespace yarnek::qtui {

// The locale's time format with seconds: its long time format without the
// time zone, as a clock on the wall would read.
QString timeWithSecondsFormat(const QLocale& locale);

QString timeOfDayText(const QLocale& locale, const QTime& time);
QString shortTimeText(const QLocale& locale, const QTime& time);
QString shortDateText(const QLocale& locale, const QDate& date);

}  // namespace yarnek::qtui
