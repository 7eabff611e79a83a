#include "server/protocol/client_packets.h"

#include "protocol/packets.h"

namespace yarnek::server {
namespace {

// No client packet has more than ten separators; one more field is enough
// to know a packet is too long.
struct Fields {
  static constexpr int kKept = 12;
  std::array<QStringView, kKept> field{};
  int count = 0;   // saturates at kKept
};

Fields splitFields(QStringView packet) {
  Fields out;
  qsizetype start = 0;
  while (out.count < Fields::kKept) {
    const qsizetype sep = packet.indexOf(FieldSeparator, start);
    if (sep < 0) {
      out.field[out.count++] = packet.sliced(start);
      break;
    }
    out.field[out.count++] = packet.sliced(start, sep - start);
    start = sep + FieldSeparator.size();
  }
  return out;
}

}  // namespace

std::optional<ClientPacket> parseClientPacket(QStringView packet) {
  const Fields f = splitFields(packet);
  if (f.count < 5) return std::nullopt;
  const PacketLayout* layout = findPacketLayout(kClientLayouts, f.field[2], f.field[4]);
  // Exactly as many separators as the layout, with nothing after the last one.
  const int separators = layout ? layout->separatorsWhenWhole : 0;
  if (layout == nullptr || f.count != separators + 1 || !f.field[separators].isEmpty()) return std::nullopt;

  ClientPacket out;
  out.kind = ClientPacketKind(layout - kClientLayouts.data());
  switch (out.kind) {
    case ClientPacketKind::Login:
      out.nickname = f.field[6].toString();
      break;
    case ClientPacketKind::ProbeReply:
      break;
    case ClientPacketKind::CreateRoom:
      out.room = f.field[6].toString();
      break;
    case ClientPacketKind::JoinRoom:
      out.room = f.field[8].toString();
      break;
    case ClientPacketKind::RoomMessage:
      out.text = f.field[8].toString();
      out.room = f.field[9].toString();
      break;
    case ClientPacketKind::LeaveRoom:
      out.room = f.field[9].toString();
      break;
    case ClientPacketKind::PrivateMessage:
      out.recipient = f.field[8].toString();
      out.text = f.field[9].toString();
      break;
    case ClientPacketKind::TypingNotice:
      out.recipient = f.field[7].toString();
      break;
  }
  return out;
}

}  // namespace yarnek::server
