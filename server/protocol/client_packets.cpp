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

const ClientLayout* findClientLayout(QStringView field2, QStringView field4) {
  const qsizetype length = field2.size() + field4.size();
  for (const ClientLayout& layout : kClientLayouts) {
    if (layout.key.size() == length && layout.key.startsWith(field2) &&
        layout.key.sliced(field2.size()) == field4) {
      return &layout;
    }
  }
  return nullptr;
}

int clientPacketSeparators(QStringView field2, QStringView field4) {
  const ClientLayout* layout = findClientLayout(field2, field4);
  return layout ? layout->separators : 0;
}

std::optional<ClientPacket> parseClientPacket(QStringView packet) {
  const Fields f = splitFields(packet);
  if (f.count < 5) return std::nullopt;
  const ClientLayout* layout = findClientLayout(f.field[2], f.field[4]);
  // Exactly `separators` separators, with nothing after the last one.
  if (layout == nullptr || f.count != layout->separators + 1 || !f.field[layout->separators].isEmpty()) {
    return std::nullopt;
  }

  ClientPacket out;
  out.kind = layout->kind;
  switch (layout->kind) {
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
