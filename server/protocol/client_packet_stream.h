#pragma once
// Turns the bytes one client sends into the packets it meant, however TCP
// joins or cuts them: the protocol's stream framer, told the layouts of the
// packets clients send, woken by a timer when what it holds has waited its
// time, and a bound on what one client may make the server hold.

#include "protocol/packet_framer.h"

#include <QByteArrayView>
#include <QObject>
#include <QStringView>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

namespace yarnek::server {

class ClientPacketStream : public QObject {
  Q_OBJECT

 public:
  using PacketHandler = std::function<void(QStringView packet)>;

  static constexpr qsizetype kDefaultMaxPacket = 1 << 20;  // characters, one per byte
  static constexpr std::chrono::milliseconds kDefaultQuietTime{50};

  explicit ClientPacketStream(PacketHandler onPacket, qsizetype maxPacket = kDefaultMaxPacket,
                              std::chrono::milliseconds quietTime = kDefaultQuietTime,
                              std::chrono::milliseconds restTime = FramerSettings().restTime,
                              QObject* parent = nullptr);

  void feed(QByteArrayView bytes);

  // While its owner reads nothing from the client, what the client sent
  // meanwhile waits unread in the socket, so a piece held here must not run
  // out of time: its wait stands still until resume().
  void pause();
  void resume();

  // True once the client sent maxPacket characters or more without a packet
  // ending; nothing more is handed on, and its owner should drop the client.
  bool overflowed() const { return overflowed_; }

 private:
  void onFramed(QStringView packet);
  void armWaitTimer();
  // The time by which the held piece's wait counts: the clock, less the time paused.
  PacketFramer::Clock::time_point readingTime() const;

  PacketHandler onPacket_;
  qsizetype maxPacket_;
  PacketFramer framer_;
  QTimer waitTimer_;  // wakes the framer at its deadline
  std::optional<PacketFramer::Clock::time_point> pausedAt_;
  PacketFramer::Clock::duration pausedFor_{};  // every pause before, together
  bool overflowed_ = false;
};

}  // namespace yarnek::server
