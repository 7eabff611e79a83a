#pragma once
// What the client itself tells the user in a transcript, the room's or a
// conversation's, on lines of their own (AddNoticeLine), apart from what
// people wrote.

#include <QString>

namespace yarnek::notices {

// The separator would split the message into extra fields on the wire and
// could forge fields for other users, so such a message is never sent.
inline const QString MessageHoldsSeparator = QStringLiteral(
    "Not sent: a message cannot contain the characters \"\u00A5\u20AC\" together. "
    "Your message is still in the box below; edit it and send it again.");

// A message that did not reach the socket is still shown as the user's own line.
inline const QString MessageNotSent =
    QStringLiteral("The message above was not sent: there is no connection to the server.");

inline const QString ConnectionLost = QStringLiteral(
    "The connection to the server was lost. Nothing you send will arrive until you log in again.");

}  // namespace yarnek::notices
