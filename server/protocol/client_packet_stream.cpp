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
      framer_([this](QStringView packet) { onFramed(packet); },
              {.layouts = kServerReceives, .quietTime = quietTime, .maxHeld = maxPacket}) {
  waitTimer_.setSingleShot(true);
  waitTimer_.setTimerType(Qt::PreciseTimer);
  connect(&waitTimer_, &QTimer::timeout, this, [this] {
    framer_.expire(PacketFramer::Clock::now());
    armWaitTimer();
  });
}

void ClientPacketStream::feed(QByteArrayView bytes) {
  if (overflowed_ || bytes.isEmpty()) return;
  framer_.feed(decodeWindows1252(bytes), PacketFramer::Clock::now());
  armWaitTimer();
}

void ClientPacketStream::armWaitTimer() {
  const std::optional<std::chrono::milliseconds> left = framer_.timeToDeadline(PacketFramer::Clock::now());
  if (overflowed_ || !left) {
    waitTimer_.stop();
    return;
  }
  waitTimer_.start(*left);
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
