#pragma once
// Reassembles a peer's byte stream (already decoded to text) into packets, so
// that every packet is dispatched exactly once, whole and in order, however
// TCP joins or cuts it and however late a segment comes.
//
// The protocol has no length and no end marker, so the framer weighs the
// evidence it has, in this order:
//  1. A known kind's field count. Once a packet's key (fields 2 and 4) is one
//     of the layouts' keys, it ends at the separator that completes its
//     layout, and is dispatched by the very feed that completes it. Its text
//     fields may hold anything before that, a header included. If text that
//     cannot begin a header follows that separator, the packet carries more
//     fields than its layout (a server's own fields) and runs on as below.
//     Unless this peer leaves its final separators off and that separator
//     comes right after "CHT" at the end of the last field, followed by the
//     rest of a header and a known key: that "CHT" begins the next packet
//     (the quiet time is waited for the key while it is still arriving).
//  2. The header "CHT¥€30¥€" directly after a separator: the next packet
//     begins there.
//  3. The start of an arrival: an arrival that begins with the header ends
//     whatever was held before it, which is dispatched first, as it stands.
//     Peers write a packet at a time, so this is where a packet that lacks
//     its final separator ends, and where a peer that sent a packet short of
//     fields starts over. One exception: a known kind still short of fields
//     its receiver reads, when the arrival gives it exactly the fields of its
//     layout (its own next fields may spell a header: a message "CHT" in a
//     room "30").
//  4. The end of an arrival: a known kind that ends there on a separator (or
//     on a separator and the beginning of a header), past its layout's
//     fields, is dispatched at once, extra fields and all.
// A piece that none of these ends is held, and how long depends on what
// dispatching it now would do:
//  - if it still lacks fields its receiver reads (its key included), it would
//    only be dropped, so it waits for its rest for the rest time: seconds, as
//    long as TCP may hold a segment back while it retransmits;
//  - if it lacks only its final separator, it waits the rest time too while
//    this peer has been seen to end its packets with a separator (it is then
//    a packet cut inside its last field), and the quiet time once the peer
//    has been seen to leave the separator off;
//  - unknown kinds, and known kinds whose unread last field is unfinished,
//    wait the quiet time.
// Both times count from the last arrival, never from when a timer happens to
// run: the owner calls expire() when deadline() is reached, and expire()
// dispatches only what has really been quiet for its time. A call made while
// a packet handler runs does nothing; the feed or expire() that is
// dispatching decides afterwards.
// A piece never grows beyond maxHeld characters: at that size it is
// dispatched as it stands and scanning starts over.
//
// Everything fed is copied before any handler runs, so the caller's text may
// change or go away once feed() returns, even while events run in a handler.
//
// Re-entrant: a packet handler may let events run, and so feed(), expire() or
// reset() may be called from inside it. Feeds only queue (reset() also drops
// what is queued); the outer call keeps dispatching, in order and with each
// queued arrival's start and end still counted as evidence, once the handler
// returns. The framer must outlive its handler's calls.

#include "protocol/packet_catalogue.h"

#include <QString>
#include <QStringView>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

namespace yarnek {

// How a PacketFramer reads its peer's stream.
struct FramerSettings {
  static constexpr qsizetype kDefaultMaxHeld = 1 << 20;

  // The kinds this reader knows; by default the ones the client receives.
  // A server passes the kinds clients send.
  PacketLayouts layouts = kClientReceives;
  std::chrono::milliseconds quietTime{100};
  // Linux retransmits a lost segment after 200 ms at the least, doubling the
  // wait each time; 10 s covers five losses in a row on a fast link and
  // three on a slow one.
  std::chrono::milliseconds restTime{10'000};
  qsizetype maxHeld = kDefaultMaxHeld;
};

class PacketFramer {
 public:
  using Clock = std::chrono::steady_clock;
  using PacketHandler = std::function<void(QStringView packet)>;

  using Settings = FramerSettings;
  static constexpr qsizetype kDefaultMaxHeld = FramerSettings::kDefaultMaxHeld;

  explicit PacketFramer(PacketHandler onPacket, Settings settings = {});

  void feed(QStringView text, Clock::time_point arrivedAt);
  // Dispatches what is held, as it stands, if it has been quiet for its time at `now`.
  void expire(Clock::time_point now);
  // When expire() should next be called; nothing while nothing is held, or
  // while a packet handler runs.
  std::optional<Clock::time_point> deadline() const;
  // How long from `now` until deadline(), at least 1 ms, for an owner's timer.
  std::optional<std::chrono::milliseconds> timeToDeadline(Clock::time_point now) const;
  // A new connection: forget everything held, and what was learnt of the peer.
  void reset();
  bool holdsPartialPacket() const;
  // Whether this peer ends its packets with a separator: assumed until a
  // packet shows otherwise. A well-formed stream never shows it, so once
  // shown it holds for the connection.
  bool peerEndsPackets() const { return peerEndsPackets_; }

  const Settings& settings() const { return settings_; }

 private:
  enum class Wait { Quiet, Rest };

  qsizetype findPacketEnd();
  qsizetype cutAsItStands();
  qsizetype wholeAtArrivalEnd() const;
  bool lacksOnlyFinalSeparator() const;
  bool arrivalCompletesHeld(QStringView arrival) const;
  Wait waitForHeld() const;
  void drain();
  bool refill();
  void dispatch(qsizetype length);
  void restartScan();
  QStringView held() const { return QStringView(buffer_).sliced(start_); }

  PacketHandler onPacket_;
  Settings settings_;

  QString buffer_;       // text not yet dispatched starts at start_
  qsizetype start_ = 0;
  bool bufferEndsArrival_ = true;  // buffer_ holds its last arrival to the end
  // Fed but not yet in buffer_ (while a handler runs, or beyond maxHeld), and
  // the length of each queued arrival, in order.
  QString incoming_;
  std::deque<qsizetype> queuedArrivals_;
  bool draining_ = false;
  bool resetRequested_ = false;
  bool cutRequested_ = false;  // expire() found the held piece quiet long enough
  Clock::time_point lastArrival_{};
  // Whether this peer ends its packets with a separator, as the protocol's
  // builders do; assumed until a packet shows otherwise, for the connection.
  bool peerEndsPackets_ = true;

  // Scan state of the packet at start_, so each character is looked at once
  // even when the packet arrives a byte at a time. Positions are relative to start_.
  qsizetype scanFrom_ = 0;
  qsizetype fieldStart_ = 0;  // just after the last separator found
  int separators_ = 0;
  qsizetype field2Start_ = 0, field2End_ = 0, field4Start_ = 0;
  const PacketLayout* layout_ = nullptr;  // the known kind, once field 4 is complete
  bool extraFields_ = false;              // past its layout, running on to the next header
  qsizetype headerCheckAt_ = -1;  // a separator whose following text was too short to judge
  // Where the next packet may begin inside the last field ("CHT" before the
  // separator that would complete the layout) while its key is still arriving.
  qsizetype nextPacketAt_ = -1;
};

}  // namespace yarnek
