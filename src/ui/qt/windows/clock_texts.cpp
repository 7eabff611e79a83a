#include "ui/qt/windows/clock_texts.h"

namespace yarnek::qtui {

QString timeWithSecondsFormat(const QLocale& locale) {
  const QString longFormat = locale.timeFormat(QLocale::LongFormat);
  QString format;
  format.reserve(longFormat.size());
  bool quoted = false;
  for (QChar c : longFormat) {
    if (c == u'\'') quoted = !quoted;
    if (!quoted && c == u't') continue;  // the time zone
    format += c;
  }
  format = format.simplified();
  return format.contains(u's') ? format : QStringLiteral("HH:mm:ss");
}

QString timeOfDayText(const QLocale& locale, const QTime& time) {
  return locale.toString(time, timeWithSecondsFormat(locale));
}

QString shortTimeText(const QLocale& locale, const QTime& time) {
  return locale.toString(time, QLocale::ShortFormat);
}

QString shortDateText(const QLocale& locale, const QDate& date) {
  return locale.toString(date, QLocale::ShortFormat);
}

}  // namespace yarnek::qtui
