#include "protocol/dispatcher.h"

#include "protocol/dispatch_table.h"
#include "protocol/packets.h"

#include <array>

namespace yarnek {
namespace {

// No branch reads beyond field 9, so only the first ten fields are kept;
// `count` says how many fields the packet has, saturating at eleven.
struct SplitFields {
  static constexpr int kKept = 10;
  std::array<QStringView, kKept> field{};
  int count = 0;
};

SplitFields splitFields(QStringView packet) {
  SplitFields out;
  qsizetype start = 0;
  while (out.count < SplitFields::kKept) {
    const qsizetype sep = indexOfFieldSeparator(packet, start);
    if (sep < 0) {
      out.field[out.count++] = packet.sliced(start);
      return out;
    }
    out.field[out.count++] = packet.sliced(start, sep - start);
    start = sep + FieldSeparator.size();
  }
  out.count += 1;  // there is text after the tenth field's separator: at least one more field
  return out;
}

const QString& probeReply() {
  static const QString reply = MakeProbeReply();
  return reply;
}

}  // namespace

void HandlePacket(QStringView packet, PacketSender& sender, PacketReceiver& receiver) {
  const SplitFields f = splitFields(packet);
  if (f.count < 5) return;  // no key
  const PacketLayout* entry = findPacketLayout(kDispatchTable, f.field[2], f.field[4]);
  if (entry == nullptr || f.count < entry->fieldsRead) return;

  switch (kindOf(*entry)) {
    case PacketKind::Probe:
      sender.SendToServer(probeReply());
      break;
    case PacketKind::RoomList:
      receiver.roomListArrived(f.field[5]);
      break;
    case PacketKind::UserList:
      receiver.userListArrived(f.field[6]);
      break;
    case PacketKind::RoomMessage:
      receiver.roomMessageArrived(f.field[6], f.field[8], f.field[9]);
      break;
    case PacketKind::UserJoined:
      receiver.userJoinedArrived(f.field[6], f.field[7]);
      break;
    case PacketKind::LeaveRoom:
      receiver.leaveRoomArrived(f.field[7], f.field[9]);
      break;
    case PacketKind::PrivateMessage:
      receiver.privateMessageArrived(f.field[6], f.field[9]);
      break;
    case PacketKind::TypingNotice:
      receiver.typingNoticeArrived(f.field[6]);
      break;
  }
}

}  // namespace yarnek
