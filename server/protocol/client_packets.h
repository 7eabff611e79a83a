#pragma once
// The packets clients send, as the server reads them: the eight kinds, their
// keys, their exact layouts, and a parser that takes one framed packet apart.

#include "protocol/packet_catalogue.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace yarnek::server {

// What the server takes from a client packet. Only the fields of the kind
// are set; the nickname a packet names is never trusted (the server speaks
// for a client by the nickname it logged in with), so it is kept only for Login.
struct ClientPacket {
  PacketKind kind = PacketKind::Login;  // one of the kinds clients send
  QString nickname;   // Login
  QString room;       // CreateRoom, JoinRoom, RoomMessage, LeaveRoom
  QString text;       // RoomMessage, PrivateMessage
  QString recipient;  // PrivateMessage, TypingNotice
};

// A packet with a known key and exactly its kind's layout; anything else
// (an unknown key, missing or extra fields, text after the last separator)
// gives nothing, since fields shifted by a separator inside user text
// cannot be told apart from the real ones. One exception: a Login with
// more fields than its layout is a nickname that held the separator, and
// is given as a Login with that whole nickname, separator and all, so the
// server can refuse it.
std::optional<ClientPacket> parseClientPacket(QStringView packet);

}  // namespace yarnek::server
