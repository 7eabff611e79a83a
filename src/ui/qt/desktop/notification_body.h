#pragma once
// The texts of a desktop notification for a message from the server: the
// sender's nickname as the summary and the message as the body. A
// notification service that announces "body-markup" reads them as markup, so
// there both are escaped to stand as plain text; elsewhere they go as they
// are. The body is also cut to a length a notification shows whole.

#include <QString>
#include <QStringView>

namespace yarnek::qtui {

inline constexpr qsizetype kNotificationBodyMaxLength = 300;

// Text from the server as the service is to read it; the summary goes as this.
QString notificationText(QStringView text, bool serviceReadsMarkup);
QString notificationBody(QStringView message, bool serviceReadsMarkup);

}  // namespace yarnek::qtui
