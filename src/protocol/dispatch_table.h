#pragma once
// The eight packet kinds the client acts on, in the order their keys are
// compared. The dispatcher and the framer both read this one table.

#include <QStringView>

#include <array>

namespace yarnek {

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

struct DispatchEntry {
  QStringView key;           // field 2 followed by field 4
  PacketKind kind;
  int fieldsRead;            // fields the branch needs: one more than the highest it reads
  int separatorsWhenWhole;   // a packet of this kind is complete once it holds this many separators
};

// Kinds the client also sends carry their whole layout; for the kinds only the
// server sends, the packet is whole once the last field read is terminated.
inline constexpr std::array<DispatchEntry, 8> kDispatchTable = {{
    {u"\u00E184", PacketKind::Probe, 5, 5},
    {u"8B00", PacketKind::RoomList, 6, 6},
    {u"1F11", PacketKind::UserList, 7, 7},
    {u"K923", PacketKind::RoomMessage, 10, 10},
    {u"9D15", PacketKind::UserJoined, 8, 8},
    {u"*JN/E174", PacketKind::LeaveRoom, 10, 10},
    {u"*\u00AE91", PacketKind::PrivateMessage, 10, 10},
    {u"m/\u00B048", PacketKind::TypingNotice, 7, 8},
}};

// The entry whose key equals field2 followed by field4, compared exactly, or
// nullptr. Never allocates.
const DispatchEntry* findDispatchEntry(QStringView field2, QStringView field4);

}  // namespace yarnek
