#pragma once
// Every packet kind of the protocol in one table: its key, who sends it, how
// many separators a whole one holds, and how many fields the client reads
// when one arrives. The client's dispatcher and framer, the server's reader
// and the tests all take what they know of a kind from here, and name its
// fields by the numbers below.

#include <QStringView>

#include <array>
#include <cstddef>
#include <span>

namespace yarnek {

// The kinds the client receives come first, in the order its dispatcher
// compares their keys.
enum class PacketKind {
  Probe,
  RoomList,
  UserList,
  RoomMessage,
  UserJoined,
  LeaveRoom,
  PrivateMessage,
  TypingNotice,
  Login,
  ProbeReply,
  CreateRoom,
  JoinRoom,
};

enum class SentBy { Client, Server, Both };

struct CatalogueEntry {
  PacketKind kind;
  QStringView key;        // field 2 followed by field 4
  SentBy sentBy;
  // A whole packet holds this many separators. For the kinds only the server
  // sends, whose further fields are the server's own, that is as far as the
  // last field the client reads.
  int separators;
  // Fields the client's handler needs: one more than the highest it reads;
  // 0 for the kinds the client never receives.
  int clientFieldsRead;
};

inline constexpr std::array<CatalogueEntry, 12> kPacketCatalogue = {{
    {PacketKind::Probe, u"\u00E184", SentBy::Server, 5, 5},
    {PacketKind::RoomList, u"8B00", SentBy::Server, 6, 6},
    {PacketKind::UserList, u"1F11", SentBy::Server, 7, 7},
    {PacketKind::RoomMessage, u"K923", SentBy::Both, 10, 10},
    {PacketKind::UserJoined, u"9D15", SentBy::Server, 8, 8},
    {PacketKind::LeaveRoom, u"*JN/E174", SentBy::Both, 10, 10},
    {PacketKind::PrivateMessage, u"*\u00AE91", SentBy::Both, 10, 10},
    {PacketKind::TypingNotice, u"m/\u00B048", SentBy::Both, 8, 7},
    {PacketKind::Login, u"A803", SentBy::Client, 7, 0},
    {PacketKind::ProbeReply, u"L595", SentBy::Client, 6, 0},
    {PacketKind::CreateRoom, u"N*04", SentBy::Client, 7, 0},
    {PacketKind::JoinRoom, u"G317", SentBy::Client, 9, 0},
}};

// Where each kind keeps what its receiver reads.
struct RoomListField { enum : int { Entries = 5 }; };
struct UserListField { enum : int { Nicknames = 6 }; };
struct RoomMessageField { enum : int { Sender = 6, Text = 8, Room = 9 }; };
struct UserJoinedField { enum : int { Nickname = 6, Room = 7 }; };
struct LeaveRoomField { enum : int { Nickname = 7, Room = 9 }; };
struct PrivateMessageField { enum : int { Sender = 6, Recipient = 8, Text = 9 }; };
struct TypingNoticeField { enum : int { Sender = 6, Recipient = 7 }; };
struct LoginField { enum : int { Nickname = 6 }; };
struct CreateRoomField { enum : int { Room = 6 }; };
struct JoinRoomField { enum : int { Nickname = 6, Room = 8 }; };

// A kind as one side's stream reader sees it.
struct PacketLayout {
  QStringView key;
  PacketKind kind = PacketKind::Probe;
  int fieldsRead = 0;           // fields the receiver needs
  int separatorsWhenWhole = 0;  // a whole packet holds this many separators
};

using PacketLayouts = std::span<const PacketLayout>;

namespace catalogue_detail {

// A side receives every kind it does not send alone.
constexpr bool receivedBy(const CatalogueEntry& entry, SentBy side) { return entry.sentBy != side; }

template <SentBy Side>
constexpr std::size_t receivedCount() {
  std::size_t n = 0;
  for (const CatalogueEntry& entry : kPacketCatalogue) n += receivedBy(entry, Side) ? 1 : 0;
  return n;
}

// The client reads what its handlers read; the server reads every field of
// the packets clients send.
template <SentBy Side>
constexpr auto receivedLayouts() {
  std::array<PacketLayout, receivedCount<Side>()> out{};
  std::size_t i = 0;
  for (const CatalogueEntry& entry : kPacketCatalogue) {
    if (!receivedBy(entry, Side)) continue;
    const int read = Side == SentBy::Client ? entry.clientFieldsRead : entry.separators;
    out[i++] = PacketLayout{entry.key, entry.kind, read, entry.separators};
  }
  return out;
}

}  // namespace catalogue_detail

// In the catalogue's order, which for the client is the order keys are compared.
inline constexpr auto kClientReceives = catalogue_detail::receivedLayouts<SentBy::Client>();
inline constexpr auto kServerReceives = catalogue_detail::receivedLayouts<SentBy::Server>();

// The layout whose key equals field2 followed by field4, compared exactly, or
// nullptr. Never allocates.
const PacketLayout* findPacketLayout(PacketLayouts layouts, QStringView field2, QStringView field4);

// True when some layout's key begins with `head` followed by `tail`: a packet
// whose key is still arriving may yet be one of these kinds.
bool someKeyBeginsWith(PacketLayouts layouts, QStringView head, QStringView tail = {});

}  // namespace yarnek
