#pragma once
// What the client itself tells the user in a transcript, the room's or a
// conversation's, on lines of their own (AddNoticeLine), apart from what
// people wrote.

#include "history/history_condition.h"

#include <QString>

#include <chrono>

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

// The client connects again by itself; the server keeps no history, so what
// was written while the connection was down never comes.
inline const QString ConnectionLostReconnecting = QStringLiteral(
    "The connection to the server was lost. Connecting again; what is written meanwhile will not reach you.");

// A message whose bytes the server's machine never acknowledged before the
// connection was lost: it may be anywhere above by now, so it is named.
QString messageNotDelivered(const QString& message);

// The connection is back after `away`.
QString connectionBack(std::chrono::seconds away);

// The connection came back, but the server no longer has `room` (it keeps
// its rooms only while it runs): the user is in no room until they pick one.
QString roomGone(const QString& room);

// The user chose to stop reading `nickname`, or to read them again.
QString ignoring(const QString& nickname);
QString noLongerIgnoring(const QString& nickname);

// What has become of the history's keeping, told to the user once it changes.
QString historyCondition(history::HistoryCondition condition);

}  // namespace yarnek::notices
