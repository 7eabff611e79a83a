#pragma once
// The eight packet kinds the client acts on, in the order their keys are
// compared. The dispatcher and the framer both read this one table.

#include "protocol/packet_layout.h"

#include <array>

namespace yarnek {

// In the table's order.
enum class PacketKind {
  Probe,
  RoomList,
  UserList,
  RoomMessage,
  UserJoined,
  LeaveRoom,
  PrivateMessage,
  TypingNotice,
};

// Kinds the client also sends carry their whole layout; for the kinds only the
// server sends, the packet is whole once the last field read is terminated.
inline constexpr std::array<PacketLayout, 8> kDispatchTable = {{
    {u"\u00E184", 5, 5},        // Probe
    {u"8B00", 6, 6},            // RoomList
    {u"1F11", 7, 7},            // UserList
    {u"K923", 10, 10},          // RoomMessage
    {u"9D15", 8, 8},            // UserJoined
    {u"*JN/E174", 10, 10},      // LeaveRoom
    {u"*\u00AE91", 10, 10},     // PrivateMessage
    {u"m/\u00B048", 7, 8},      // TypingNotice
}};

inline PacketKind kindOf(const PacketLayout& entry) { return PacketKind(&entry - kDispatchTable.data()); }

}  // namespace yarnek
