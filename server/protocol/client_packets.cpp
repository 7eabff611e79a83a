#include "server/protocol/client_packets.h"

#include "protocol/packet_fields.h"
#include "protocol/packets.h"

namespace yarnek::server {
std::optional<ClientPacket> parseClientPacket(QStringView packet) {
  const PacketFields p = splitPacketFields(packet);
  if (p.count < 5) return std::nullopt;
  const PacketLayout* layout = findPacketLayout(kServerReceives, p.field[2], p.field[4]);
  // Exactly as many separators as the layout, with nothing after the last one.
  if (layout == nullptr) return std::nullopt;
  const int separators = layout->separatorsWhenWhole;
  ClientPacket out;
  if (p.count != separators + 1 || !p.field[separators].isEmpty()) {
    // A nickname is the Login's last field, so one holding the separator
    // only adds fields after it: the nickname as typed runs from its field
    // to the final separator. Taken so, the login is refused for what it is
    // and answered, not lost as noise.
    if (layout->kind != PacketKind::Login || p.count <= separators + 1 || !packet.endsWith(FieldSeparator)) {
      return std::nullopt;
    }
    const qsizetype nicknameStart = p.field[LoginField::Nickname].data() - packet.data();
    out.kind = PacketKind::Login;
    out.nickname = packet.sliced(nicknameStart, packet.size() - FieldSeparator.size() - nicknameStart).toString();
    return out;
  }

  const auto text = [&p](int field) { return p.field[field].toString(); };
  out.kind = layout->kind;
  switch (out.kind) {
    case PacketKind::Login:
      out.nickname = text(LoginField::Nickname);
      break;
    case PacketKind::CreateRoom:
      out.room = text(CreateRoomField::Room);
      break;
    case PacketKind::JoinRoom:
      out.room = text(JoinRoomField::Room);
      break;
    case PacketKind::RoomMessage:
      out.text = text(RoomMessageField::Text);
      out.room = text(RoomMessageField::Room);
      break;
    case PacketKind::LeaveRoom:
      out.room = text(LeaveRoomField::Room);
      break;
    case PacketKind::PrivateMessage:
      out.recipient = text(PrivateMessageField::Recipient);
      out.text = text(PrivateMessageField::Text);
      break;
    case PacketKind::TypingNotice:
      out.recipient = text(TypingNoticeField::Recipient);
      break;
    default:
      break;  // a ProbeReply carries nothing to take
  }
  return out;
}

}  // namespace yarnek::server
