#pragma once
// The packets clients send, as the server reads them: the eight kinds, their
// keys, their exact layouts, and a parser that takes one framed packet apart.

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace yarnek::server {

enum class ClientPacketKind {
  Login,
  ProbeReply,
  CreateRoom,
  JoinRoom,
  RoomMessage,
  LeaveRoom,
  PrivateMessage,
  TypingNotice,
};

struct ClientLayout {
  QStringView key;  // field 2 followed by field 4
  ClientPacketKind kind;
  int separators;   // a whole packet holds exactly this many; the last field is empty
};

inline constexpr std::array<ClientLayout, 8> kClientLayouts = {{
    {u"A803", ClientPacketKind::Login, 7},
    {u"L595", ClientPacketKind::ProbeReply, 6},
    {u"N*04", ClientPacketKind::CreateRoom, 7},
    {u"G317", ClientPacketKind::JoinRoom, 9},
    {u"K923", ClientPacketKind::RoomMessage, 10},
    {u"*JN/E174", ClientPacketKind::LeaveRoom, 10},
    {u"*\u00AE91", ClientPacketKind::PrivateMessage, 10},
    {u"m/\u00B048", ClientPacketKind::TypingNotice, 8},
}};

// The layout whose key equals field2 followed by field4, compared exactly, or nullptr.
const ClientLayout* findClientLayout(QStringView field2, QStringView field4);

// The separators a whole client packet with this key holds, or 0 for a key
// clients do not send.
int clientPacketSeparators(QStringView field2, QStringView field4);

// What the server takes from a client packet. Only the fields of the kind
// are set; the nickname a packet names is never trusted (the server speaks
// for a client by the nickname it logged in with), so it is kept only for Login.
struct ClientPacket {
  ClientPacketKind kind = ClientPacketKind::Login;
  QString nickname;   // Login: field 6
  QString room;       // CreateRoom: 6, JoinRoom: 8, RoomMessage: 9, LeaveRoom: 9
  QString text;       // RoomMessage: 8, PrivateMessage: 9
  QString recipient;  // PrivateMessage: 8, TypingNotice: 7
};

// A packet with a known key and exactly its kind's layout; anything else
// (an unknown key, missing or extra fields, text after the last separator)
// gives nothing, since fields shifted by a separator inside user text
// cannot be told apart from the real ones.
std::optional<ClientPacket> parseClientPacket(QStringView packet);

}  // namespace yarnek::server
