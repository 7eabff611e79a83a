#pragma once
// The packets clients send, as the server reads them: the eight kinds, their
// keys, their exact layouts, and a parser that takes one framed packet apart.

#include "protocol/packet_layout.h"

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

// In ClientPacketKind's order. A whole client packet holds exactly
// separatorsWhenWhole separators and reads every field before the last,
// which is empty.
inline constexpr std::array<PacketLayout, 8> kClientLayouts = {{
    {u"A803", 7, 7},            // Login
    {u"L595", 6, 6},            // ProbeReply
    {u"N*04", 7, 7},            // CreateRoom
    {u"G317", 9, 9},            // JoinRoom
    {u"K923", 10, 10},          // RoomMessage
    {u"*JN/E174", 10, 10},      // LeaveRoom
    {u"*\u00AE91", 10, 10},     // PrivateMessage
    {u"m/\u00B048", 8, 8},      // TypingNotice
}};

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
