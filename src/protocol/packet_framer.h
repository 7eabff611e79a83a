#pragma once
// Reassembles the server's byte stream (already decoded to text) into packets,
// so that every packet is dispatched exactly once and in order however TCP
// joins or cuts it.
//
// Where a packet ends:
//  - once its key (fields 2 and 4) is known and is one of the table's keys,
//    at the separator that completes the fields its kind carries, so it is
//    dispatched by the very feed that completes it. If text that cannot begin
//    a header already follows that separator, the packet carries more fields
//    than expected (the server's own fields, or user text holding the
//    separator) and runs on to the next packet's header, as below;
//  - otherwise at the separator that is directly followed by the header
//    "CHT¥€30¥€", which is where the next packet begins;
//  - a piece that is not known to be complete waits; the owner calls flush()
//    after a short quiet time, and the piece is dispatched as it stands.
// A piece never grows beyond maxHeld characters: at that size it is
// dispatched as it stands and scanning starts over.
//
// Everything fed is copied before any handler runs, so the caller's text may
// change or go away once feed() returns, even while events run in a handler.
//
// Re-entrant: a packet handler may let events run, and so feed(), flush() or
// reset() may be called from inside it. Such calls only queue (reset() also
// drops what is queued); the outer call keeps dispatching, in order, once the
// handler returns. The framer must outlive its handler's calls.

#include <QString>
#include <QStringView>

#include <functional>

namespace yarnek {

class PacketFramer {
 public:
  using PacketHandler = std::function<void(QStringView packet)>;
  // How many separators a whole packet with this key (fields 2 and 4) holds,
  // or 0 for a key not known. By default the framer knows the kinds the
  // client receives (the dispatch table); a server passes the kinds clients send.
  using LayoutLookup = int (*)(QStringView field2, QStringView field4);
  static constexpr qsizetype kDefaultMaxHeld = 1 << 20;

  explicit PacketFramer(PacketHandler onPacket, qsizetype maxHeld = kDefaultMaxHeld,
                        LayoutLookup layouts = nullptr);

  void feed(QStringView text);
  // The quiet time passed: dispatch what is held, if anything, as one packet.
  void flush();
  // A new connection: forget everything held.
  void reset();
  // True while a piece waits for more data (the owner arms its quiet timer).
  bool holdsPartialPacket() const;

 private:
  qsizetype findPacketEnd();
  void drain();
  void refill();
  void dispatch(qsizetype length);
  void restartScan();

  PacketHandler onPacket_;
  qsizetype maxHeld_;
  LayoutLookup layouts_;

  QString buffer_;       // text not yet dispatched starts at start_
  qsizetype start_ = 0;
  QString incoming_;     // fed but not yet in buffer_: while a handler runs, or beyond maxHeld
  bool draining_ = false;
  bool resetRequested_ = false;
  // A flush waits until this many characters of incoming_ (those fed before
  // it) are in buffer_; -1: no flush pending.
  qsizetype flushAfter_ = -1;

  // Scan state of the packet at start_, so each character is looked at once
  // even when the packet arrives a byte at a time. Positions are relative to start_.
  qsizetype scanFrom_ = 0;
  int separators_ = 0;
  qsizetype field2Start_ = 0, field2End_ = 0, field4Start_ = 0;
  int separatorsWhenWhole_ = 0;   // 0: not known, or the packet carries extra fields
  qsizetype headerCheckAt_ = -1;  // a separator whose following text was too short to judge
};

}  // namespace yarnek
