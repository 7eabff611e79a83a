/*
 * Turns one packet into at most one call: the split fields select a layout among the kinds the
 * client receives, and that kind's branch passes views of its fields to the receiver. A probe is
 * answered through the sender instead.
 */
#include "protocol/dispatcher.h"

#include "protocol/packet_catalogue.h"
#include "protocol/packet_fields.h"
#include "protocol/packets.h"

namespace yarnek {
namespace {

const QString& probeReply() {
  static const QString reply = MakeProbeReply();
  return reply;
}

}  // namespace

void HandlePacket(QStringView packet, PacketSender& sender, PacketReceiver& receiver) {
  const PacketFields p = splitPacketFields(packet);
  if (p.count < 5) return;  // no key
  const PacketLayout* layout = findPacketLayout(kClientReceives, p.field[2], p.field[4]);
  // fieldsRead is one more than the highest index the branch uses, so this check covers the
  // indexing below: RoomMessage reads field 9 and needs 10 fields.
  if (layout == nullptr || p.count < layout->fieldsRead) return;

  const auto& f = p.field;
  switch (layout->kind) {
    case PacketKind::Probe:
      // Sending may run pending events and so dispatch another packet before it returns; nothing
      // of this packet is used afterwards.
      sender.SendToServer(probeReply());
      break;
    case PacketKind::RoomList:
      receiver.roomListArrived(f[RoomListField::Entries]);
      break;
    case PacketKind::UserList:
      receiver.userListArrived(f[UserListField::Nicknames]);
      break;
    case PacketKind::RoomMessage:
      receiver.roomMessageArrived(f[RoomMessageField::Sender], f[RoomMessageField::Text], f[RoomMessageField::Room]);
      break;
    case PacketKind::UserJoined:
      receiver.userJoinedArrived(f[UserJoinedField::Nickname], f[UserJoinedField::Room]);
      break;
    case PacketKind::LeaveRoom:
      receiver.leaveRoomArrived(f[LeaveRoomField::Nickname], f[LeaveRoomField::Room]);
      break;
    case PacketKind::PrivateMessage:
      receiver.privateMessageArrived(f[PrivateMessageField::Sender], f[PrivateMessageField::Text]);
      break;
    case PacketKind::TypingNotice:
      receiver.typingNoticeArrived(f[TypingNoticeField::Sender]);
      break;
    default:
      break;  // the kinds only clients send are not in the client's table
  }
}

}  // namespace yarnek
