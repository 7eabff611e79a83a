#include "server/protocol/client_packet_stream.h"

#include "protocol/windows1252.h"
#include "server/protocol/client_packets.h"

namespace yarnek::server {

ClientPacketStream::ClientPacketStream(PacketHandler onPacket, qsizetype maxPacket,
                                       std::chrono::milliseconds quietTime, QObject* parent)
    : QObject(parent),
      onPacket_(std::move(onPacket)),
      maxPacket_(maxPacket),
      // The framer knows the client packets' layouts, so each one is handed on as
      // soon as its last separator arrives.
      framer_([this](QStringView packet) { onFramed(packet); }, maxPacket, &clientPacketSeparators) {
  quietTimer_.setSingleShot(true);
  quietTimer_.setInterval(quietTime);
  connect(&quietTimer_, &QTimer::timeout, this, [this] { framer_.flush(); });
}

void ClientPacketStream::feed(QByteArrayView bytes) {
  if (overflowed_ || bytes.isEmpty()) return;
  framer_.feed(decodeWindows1252(bytes));
  if (overflowed_) {
    quietTimer_.stop();
    return;
  }
  if (framer_.holdsPartialPacket()) {
    quietTimer_.start();
  } else {
    quietTimer_.stop();
  }
}

void ClientPacketStream::onFramed(QStringView packet) {
  if (overflowed_) return;
  // The framer hands on a piece as it stands once it holds maxPacket
  // characters; no client packet is that long.
  if (packet.size() >= maxPacket_) {
    overflowed_ = true;
    framer_.reset();
    return;
  }
  onPacket_(packet);
}

}  // namespace yarnek::server
