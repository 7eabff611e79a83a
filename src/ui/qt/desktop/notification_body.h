#pragma once
// The body of a desktop notification for a message from the server. A
// notification service that announces "body-markup" reads the body as markup,
// so there the message is escaped to stand as plain text; elsewhere it goes
// as it is. Either way it is cut to a length a notification shows whole.

#include <QString>
#include <QStringView>

namespace yarnek::qtui {

inline constexpr qsizetype kNotificationBodyMaxLength = 300;

QString notificationBody(QStringView message, bool serviceReadsMarkup);

}  // namespace yarnek::qtui
