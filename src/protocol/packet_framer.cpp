#include "protocol/packet_framer.h"

#include "protocol/dispatch_table.h"
#include "protocol/packets.h"

namespace yarnek {

PacketFramer::PacketFramer(PacketHandler onPacket, qsizetype maxHeld, LayoutLookup layouts)
    : onPacket_(std::move(onPacket)), maxHeld_(qMax<qsizetype>(1, maxHeld)), layouts_(layouts) {}

void PacketFramer::feed(QStringView text) {
  if (text.isEmpty()) return;
  if (!draining_ && incoming_.isEmpty() && buffer_.size() - start_ + text.size() <= maxHeld_) {
    buffer_ += text;  // the usual arrival: straight into the buffer
  } else {
    incoming_ += text;
  }
  if (!draining_) drain();
}

void PacketFramer::flush() {
  flushAfter_ = incoming_.size();
  if (!draining_) drain();
}

void PacketFramer::reset() {
  incoming_.clear();
  flushAfter_ = -1;
  if (draining_) {
    resetRequested_ = true;  // the running handler still reads buffer_
    return;
  }
  buffer_.clear();
  start_ = 0;
  restartScan();
}

bool PacketFramer::holdsPartialPacket() const {
  return buffer_.size() > start_ || !incoming_.isEmpty();
}

void PacketFramer::restartScan() {
  scanFrom_ = 0;
  separators_ = 0;
  field2Start_ = field2End_ = field4Start_ = 0;
  separatorsWhenWhole_ = 0;
  headerCheckAt_ = -1;
}

// Returns the length of the complete packet at start_, or -1 while it is not
// known to be complete.
qsizetype PacketFramer::findPacketEnd() {
  const QStringView held = QStringView(buffer_).sliced(start_);
  const qsizetype sepLength = FieldSeparator.size();

  // Does the text at `at` open a new packet? 1 yes, 0 no, -1 too short to tell.
  const auto headerAt = [&](qsizetype at) {
    const QStringView rest = held.sliced(at);
    if (!rest.isEmpty() && rest[0] != PacketHeader[0]) return 0;  // the usual answer, found cheaply
    if (rest.size() >= PacketHeader.size()) return rest.first(PacketHeader.size()) == PacketHeader ? 1 : 0;
    return PacketHeader.first(rest.size()) == rest ? -1 : 0;
  };

  if (headerCheckAt_ >= 0) {
    const int header = headerAt(headerCheckAt_);
    if (header < 0) return -1;
    const qsizetype at = headerCheckAt_;
    headerCheckAt_ = -1;
    if (header > 0) return at;
  }

  for (;;) {
    const qsizetype sep = indexOfFieldSeparator(held, scanFrom_);
    if (sep < 0) {
      // The last character may be the first half of a separator.
      scanFrom_ = qMax(scanFrom_, held.size() - (sepLength - 1));
      return -1;
    }
    const qsizetype after = sep + sepLength;
    scanFrom_ = after;
    ++separators_;
    switch (separators_) {
      case 2: field2Start_ = after; break;
      case 3: field2End_ = sep; break;
      case 4: field4Start_ = after; break;
      case 5: {
        const QStringView field2 = held.sliced(field2Start_, field2End_ - field2Start_);
        const QStringView field4 = held.sliced(field4Start_, sep - field4Start_);
        if (layouts_ != nullptr) {
          separatorsWhenWhole_ = layouts_(field2, field4);
        } else {
          const DispatchEntry* entry = findDispatchEntry(field2, field4);
          separatorsWhenWhole_ = entry ? entry->separatorsWhenWhole : 0;
        }
        break;
      }
      default: break;
    }
    if (separatorsWhenWhole_ > 0) {
      // A known kind ends by its field count; its text fields may hold
      // anything, the header included.
      if (separators_ < separatorsWhenWhole_) continue;
      // Nothing yet, or the start of a header, follows: complete now. Other
      // text follows: extra fields, which run on to the next header.
      if (headerAt(after) != 0) return after;
      separatorsWhenWhole_ = 0;
      continue;
    }
    const int header = headerAt(after);
    if (header > 0) return after;
    if (header < 0) {
      headerCheckAt_ = after;
      return -1;
    }
  }
}

// Moves queued text into the buffer, as far as the bound and a pending flush allow.
void PacketFramer::refill() {
  if (incoming_.isEmpty()) return;
  buffer_.remove(0, start_);
  start_ = 0;
  qsizetype n = qMin(incoming_.size(), maxHeld_ - buffer_.size());
  if (flushAfter_ >= 0) n = qMin(n, flushAfter_);
  if (n <= 0) return;
  buffer_ += QStringView(incoming_).first(n);
  incoming_.remove(0, n);
  if (flushAfter_ > 0) flushAfter_ -= n;
}

void PacketFramer::dispatch(qsizetype length) {
  const QStringView packet = QStringView(buffer_).sliced(start_, length);
  start_ += length;
  restartScan();
  onPacket_(packet);
}

void PacketFramer::drain() {
  draining_ = true;
  for (;;) {
    refill();
    qsizetype length = findPacketEnd();
    const qsizetype held = buffer_.size() - start_;
    if (length < 0 && flushAfter_ == 0) {
      flushAfter_ = -1;  // everything fed before the flush is in; what is left goes as it stands
      if (held > 0) length = held;
    }
    if (length < 0 && held >= maxHeld_) length = held;
    if (length < 0) {
      if (incoming_.isEmpty()) break;
      continue;
    }
    dispatch(length);
    if (resetRequested_) {
      resetRequested_ = false;
      buffer_.clear();
      start_ = 0;
      restartScan();
    }
  }
  buffer_.remove(0, start_);
  start_ = 0;
  draining_ = false;
}

}  // namespace yarnek
