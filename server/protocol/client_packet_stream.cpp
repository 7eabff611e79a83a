#include "server/protocol/client_packet_stream.h"

#include "protocol/windows1252.h"
#include "server/protocol/client_packets.h"


namespace yarnek::server {

ClientPacketStream::ClientPacketStream(PacketHandler onPacket, qsizetype maxPacket,
                                       std::chrono::milliseconds quietTime, std::chrono::milliseconds restTime,
                                       QObject* parent)
    : QObject(parent),
      onPacket_(std::move(onPacket)),
      maxPacket_(maxPacket),
      // The framer knows the client packets' layouts, so each one is handed on as
      // soon as its last separator arrives.
      framer_([this](QStringView packet) { onFramed(packet); },
              {.layouts = kServerReceives, .quietTime = quietTime, .restTime = restTime, .maxHeld = maxPacket}) {
  waitTimer_.setSingleShot(true);
  waitTimer_.setTimerType(Qt::PreciseTimer);
  connect(&waitTimer_, &QTimer::timeout, this, [this] {
    framer_.expire(readingTime());
    armWaitTimer();
  });
}

void ClientPacketStream::feed(QByteArrayView bytes) {
  if (overflowed_ || bytes.isEmpty()) return;
  framer_.feed(decodeWindows1252(bytes), readingTime());
  armWaitTimer();
}

void ClientPacketStream::pause() {
  if (pausedAt_) return;
  pausedAt_ = PacketFramer::Clock::now();
  waitTimer_.stop();
}

void ClientPacketStream::resume() {
  if (!pausedAt_) return;
  pausedFor_ += PacketFramer::Clock::now() - *pausedAt_;
  pausedAt_.reset();
  armWaitTimer();
}

PacketFramer::Clock::time_point ClientPacketStream::readingTime() const {
  return pausedAt_.value_or(PacketFramer::Clock::now()) - pausedFor_;
}

void ClientPacketStream::armWaitTimer() {
  const std::optional<std::chrono::milliseconds> left = framer_.timeToDeadline(readingTime());
  if (overflowed_ || pausedAt_ || !left) {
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
