#include "protocol/packet_fields.h"

#include "protocol/packets.h"

namespace yarnek {

PacketFields splitPacketFields(QStringView packet) {
  PacketFields out;
  qsizetype start = 0;
  while (out.count < PacketFields::kKept) {
    const qsizetype sep = indexOfFieldSeparator(packet, start);
    if (sep < 0) {
      out.field[out.count++] = packet.sliced(start);
      return out;
    }
    out.field[out.count++] = packet.sliced(start, sep - start);
    start = sep + FieldSeparator.size();
  }
  out.count += 1;  // text after the last kept field's separator: at least one more field
  return out;
}

}  // namespace yarnek
