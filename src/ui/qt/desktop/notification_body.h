#pragma once
// The texts of a desktop notification for a message from the server: the
// sender (and the room) as the summary and the message as the body, each to
// stand as plain text whatever the service makes of markup. The body is also
// cut to a length a notification shows whole.

#include <QString>
#include <QStringView>

namespace yarnek::qtui {

inline constexpr qsizetype kNotificationBodyMaxLength = 300;

// A service that announces "body-markup" reads the body as markup, so there
// it is escaped; elsewhere it goes as it is.
QString notificationBody(QStringView message, bool serviceReadsMarkup);

// Services disagree about the summary: most show it as plain text (GNOME's
// among them), while some read it as markup too (dunst
// with full markup), and the service says nothing about which it does.
// Escaping shows "&lt;" on the first kind and leaving the text as it is
// breaks the second, so the characters markup reads (&, <, >) go as their
// fullwidth look-alikes, which read the same on both. A line break or tab
// goes as a space, since the summary is one line; any other control
// character, which a markup parser refuses, as U+FFFD.
QString notificationSummary(QStringView text);

}  // namespace yarnek::qtui
