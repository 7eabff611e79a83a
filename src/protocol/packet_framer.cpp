#include "protocol/packet_framer.h"

#include "protocol/packets.h"

#include <algorithm>

namespace yarnek {
namespace {

// Does `rest` open a packet? 1 yes, 0 no, -1 too short to tell (empty, or a
// beginning of the header).
int headerState(QStringView rest) {
  if (!rest.isEmpty() && rest[0] != PacketHeader[0]) return 0;  // the usual answer, found cheaply
  if (rest.size() >= PacketHeader.size()) return rest.first(PacketHeader.size()) == PacketHeader ? 1 : 0;
  return PacketHeader.first(rest.size()) == rest ? -1 : 0;
}

bool beginsWithHeader(QStringView text) { return headerState(text) > 0; }

// The unfinished last field without a first half of a separator at its end.
QStringView withoutHalfSeparator(QStringView field) {
  return field.endsWith(FieldSeparator[0]) ? field.chopped(1) : field;
}

// Does `rest` open a packet of a kind in `layouts`: the header, then a known
// key, up to the separator after field 4? 1 yes, 0 no, -1 too short to tell.
int keyedHeaderState(QStringView rest, PacketLayouts layouts) {
  const int header = headerState(rest);
  if (header <= 0) return header;
  const QStringView fields = rest.sliced(PacketHeader.size());
  QStringView field2;
  qsizetype at = 0;
  for (int field = 2; field <= 4; ++field) {
    const qsizetype sep = indexOfFieldSeparator(fields, at);
    if (sep < 0) {
      const QStringView arriving = withoutHalfSeparator(fields.sliced(at));
      const bool mayBeKnown = field == 2   ? someKeyBeginsWith(layouts, arriving)
                              : field == 3 ? someKeyBeginsWith(layouts, field2)
                                           : someKeyBeginsWith(layouts, field2, arriving);
      return mayBeKnown ? -1 : 0;
    }
    if (field == 2) field2 = fields.sliced(at, sep - at);
    if (field == 4) return findPacketLayout(layouts, field2, fields.sliced(at, sep - at)) != nullptr ? 1 : 0;
    at = sep + FieldSeparator.size();
  }
  return 0;
}

}  // namespace

PacketFramer::PacketFramer(PacketHandler onPacket, Settings settings)
    : onPacket_(std::move(onPacket)), settings_(settings) {
  settings_.maxHeld = qMax<qsizetype>(1, settings_.maxHeld);
}

void PacketFramer::feed(QStringView text, Clock::time_point arrivedAt) {
  if (text.isEmpty()) return;
  lastArrival_ = qMax(lastArrival_, arrivedAt);
  if (!draining_ && queuedArrivals_.empty() && buffer_.size() + text.size() <= settings_.maxHeld &&
      (buffer_.isEmpty() || !beginsWithHeader(text))) {
    buffer_ += text;  // the usual arrival: straight into the buffer
    bufferEndsArrival_ = true;
  } else {
    incoming_ += text;
    queuedArrivals_.push_back(text.size());
  }
  if (!draining_) drain();
}

void PacketFramer::expire(Clock::time_point now) {
  // Each cut dispatches something; what it leaves (the beginning of a next
  // packet) may have waited its own time too.
  while (!draining_ && holdsPartialPacket()) {
    const auto wait = waitForHeld() == Wait::Rest ? settings_.restTime : settings_.quietTime;
    if (now - lastArrival_ < wait) return;
    cutRequested_ = true;
    drain();
  }
}

std::optional<PacketFramer::Clock::time_point> PacketFramer::deadline() const {
  if (draining_ || !holdsPartialPacket()) return std::nullopt;
  return lastArrival_ + (waitForHeld() == Wait::Rest ? settings_.restTime : settings_.quietTime);
}

std::optional<std::chrono::milliseconds> PacketFramer::timeToDeadline(Clock::time_point now) const {
  const std::optional<Clock::time_point> due = deadline();
  if (!due) return std::nullopt;
  return std::max(std::chrono::ceil<std::chrono::milliseconds>(*due - now), std::chrono::milliseconds(1));
}

void PacketFramer::reset() {
  incoming_.clear();
  queuedArrivals_.clear();
  cutRequested_ = false;
  peerEndsPackets_ = true;
  if (draining_) {
    resetRequested_ = true;  // the running handler still reads buffer_
    return;
  }
  buffer_.clear();
  start_ = 0;
  bufferEndsArrival_ = true;
  restartScan();
}

bool PacketFramer::holdsPartialPacket() const { return buffer_.size() > start_ || !incoming_.isEmpty(); }

void PacketFramer::restartScan() {
  scanFrom_ = 0;
  fieldStart_ = 0;
  separators_ = 0;
  field2Start_ = field2End_ = field4Start_ = 0;
  layout_ = nullptr;
  extraFields_ = false;
  headerCheckAt_ = -1;
  nextPacketAt_ = -1;
}

// Returns the length of the complete packet at start_, or -1 while it is not
// known to be complete.
qsizetype PacketFramer::findPacketEnd() {
  const QStringView text = held();
  const qsizetype sepLength = FieldSeparator.size();

  if (headerCheckAt_ >= 0) {
    const int header = headerState(text.sliced(headerCheckAt_));
    if (header < 0) return -1;
    const qsizetype at = headerCheckAt_;
    headerCheckAt_ = -1;
    if (header > 0) return at;
  }
  if (nextPacketAt_ >= 0) {
    const int next = keyedHeaderState(text.sliced(nextPacketAt_), settings_.layouts);
    if (next < 0) return -1;
    if (next > 0) return nextPacketAt_;
    // Only the packet's own last field after all; it goes on as below.
    nextPacketAt_ = -1;
    if (headerState(text.sliced(fieldStart_)) != 0) return fieldStart_;
    extraFields_ = true;
  }

  for (;;) {
    const qsizetype sep = indexOfFieldSeparator(text, scanFrom_);
    if (sep < 0) {
      // The last character may be the first half of a separator.
      scanFrom_ = qMax(scanFrom_, text.size() - (sepLength - 1));
      return -1;
    }
    const qsizetype after = sep + sepLength;
    const qsizetype fieldBegin = fieldStart_;
    scanFrom_ = fieldStart_ = after;
    ++separators_;
    switch (separators_) {
      case 2: field2Start_ = after; break;
      case 3: field2End_ = sep; break;
      case 4: field4Start_ = after; break;
      case 5:
        layout_ = findPacketLayout(settings_.layouts, text.sliced(field2Start_, field2End_ - field2Start_),
                                   text.sliced(field4Start_, sep - field4Start_));
        break;
      default: break;
    }
    if (layout_ != nullptr && !extraFields_) {
      if (separators_ >= layout_->separatorsWhenWhole) {
        // From a peer that leaves the final separator off, the next packet
        // follows the last field directly, and TCP may cut or join the two
        // anywhere: "CHT" at the end of the last field, this separator, and
        // then the rest of a header and a known key are that next packet.
        const QStringView headerFirstField = PacketHeader.first(indexOfFieldSeparator(PacketHeader));
        if (!peerEndsPackets_ && text.sliced(fieldBegin, sep - fieldBegin).endsWith(headerFirstField)) {
          const qsizetype next = sep - headerFirstField.size();
          const int state = keyedHeaderState(text.sliced(next), settings_.layouts);
          if (state > 0) return next;
          if (state < 0) {
            nextPacketAt_ = next;
            return -1;
          }
        }
        // Nothing yet, or the start of a header, follows: complete now. Other
        // text follows: extra fields, which run on to the next header.
        if (headerState(text.sliced(after)) != 0) return after;
        extraFields_ = true;
        continue;
      }
      // Until every field read is in, the fields may hold anything, a header
      // included: text a user wrote cannot end the packet early.
      if (separators_ < layout_->fieldsRead) continue;
    }
    const int header = headerState(text.sliced(after));
    if (header > 0) return after;
    if (header < 0) {
      headerCheckAt_ = after;
      return -1;
    }
  }
}

// A known kind with all its layout's fields and perhaps more, ending on a
// separator (or on a separator and the beginning of the next header): its
// length, else -1.
qsizetype PacketFramer::wholeAtArrivalEnd() const {
  if (layout_ == nullptr || separators_ < layout_->separatorsWhenWhole || nextPacketAt_ >= 0) return -1;
  return headerState(held().sliced(fieldStart_)) < 0 ? fieldStart_ : -1;
}

// Dispatched now, the piece would have its key and every field its receiver
// reads; only the last field read has no separator after it yet.
bool PacketFramer::lacksOnlyFinalSeparator() const {
  const QStringView last = withoutHalfSeparator(held().sliced(fieldStart_));
  if (last.isEmpty()) return false;
  if (layout_ != nullptr) return !extraFields_ && separators_ == layout_->fieldsRead - 1;
  if (separators_ != 4) return false;
  const QStringView field2 = held().sliced(field2Start_, field2End_ - field2Start_);
  const PacketLayout* layout = findPacketLayout(settings_.layouts, field2, last);
  return layout != nullptr && layout->fieldsRead <= 5;
}

PacketFramer::Wait PacketFramer::waitForHeld() const {
  if (lacksOnlyFinalSeparator()) return peerEndsPackets_ ? Wait::Rest : Wait::Quiet;
  if (layout_ != nullptr) return extraFields_ || separators_ >= layout_->fieldsRead ? Wait::Quiet : Wait::Rest;
  // The key is still arriving: wait for its rest if it may yet be a known one.
  const QStringView last = withoutHalfSeparator(held().sliced(fieldStart_));
  const PacketLayouts layouts = settings_.layouts;
  switch (separators_) {
    case 0:
    case 1:
      return Wait::Rest;
    case 2:
      return someKeyBeginsWith(layouts, last) ? Wait::Rest : Wait::Quiet;
    case 3:
    case 4: {
      const QStringView field2 = held().sliced(field2Start_, field2End_ - field2Start_);
      return someKeyBeginsWith(layouts, field2, separators_ == 4 ? last : QStringView()) ? Wait::Rest : Wait::Quiet;
    }
    default:
      return Wait::Quiet;  // a kind this reader does not know
  }
}

// A known kind still short of fields its receiver reads may have its own
// next fields spell a header (a message "CHT" in a room "30"). When the
// arrival that begins so gives it exactly its layout's fields, ending where a
// header or the arrival's end follows, it is the rest of the held packet.
bool PacketFramer::arrivalCompletesHeld(QStringView arrival) const {
  if (layout_ == nullptr || separators_ >= layout_->fieldsRead || lacksOnlyFinalSeparator()) return false;
  qsizetype at = 0;
  for (int missing = layout_->separatorsWhenWhole - separators_; missing > 0; --missing) {
    const qsizetype sep = indexOfFieldSeparator(arrival, at);
    if (sep < 0) return true;  // it may still: no evidence against
    at = sep + FieldSeparator.size();
  }
  return headerState(arrival.sliced(at)) != 0;
}

// When no packet end is found in what is held: the length to dispatch as it
// stands, or -1 to wait for more.
qsizetype PacketFramer::cutAsItStands() {
  const qsizetype size = buffer_.size() - start_;
  if (size == 0) return -1;
  if (size >= settings_.maxHeld) return size;
  if (!bufferEndsArrival_) return -1;  // the rest of this arrival is still queued
  const QStringView nextArrival =
      queuedArrivals_.empty() ? QStringView() : QStringView(incoming_).first(queuedArrivals_.front());
  const bool nextArrivalBegins = beginsWithHeader(nextArrival) && !arrivalCompletesHeld(nextArrival);
  if (nextArrivalBegins || cutRequested_) {
    // A packet that had all it needs but its final separator, ended by the
    // next arrival or by silence: this peer leaves the separator off.
    if (lacksOnlyFinalSeparator()) peerEndsPackets_ = false;
    // Silence after a separator and the beginning of a header, or after the
    // beginning of a next packet inside the last field: that beginning is the
    // next packet's, and stays to wait for its rest.
    qsizetype nextPacket = nextPacketAt_;
    if (nextPacket < 0 && fieldStart_ > 0 && fieldStart_ < size && headerState(held().sliced(fieldStart_)) < 0) {
      nextPacket = fieldStart_;
    }
    const bool silence = !nextArrivalBegins;
    cutRequested_ = false;
    return silence && nextPacket >= 0 ? nextPacket : size;
  }
  return wholeAtArrivalEnd();
}

// Moves the next queued text into the buffer, up to the end of its arrival
// and as far as the bound allows. False when nothing is queued.
bool PacketFramer::refill() {
  if (queuedArrivals_.empty()) return false;
  buffer_.remove(0, start_);
  start_ = 0;
  // A full buffer was cut before this is reached, so there is room.
  const qsizetype n = qMin(queuedArrivals_.front(), settings_.maxHeld - buffer_.size());
  buffer_ += QStringView(incoming_).first(n);
  incoming_.remove(0, n);
  queuedArrivals_.front() -= n;
  bufferEndsArrival_ = queuedArrivals_.front() == 0;
  if (bufferEndsArrival_) queuedArrivals_.pop_front();
  return true;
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
    qsizetype length = findPacketEnd();
    if (length < 0) length = cutAsItStands();
    if (length >= 0) {
      dispatch(length);
      if (resetRequested_) {
        resetRequested_ = false;
        buffer_.clear();
        start_ = 0;
        bufferEndsArrival_ = true;
        restartScan();
      }
      continue;
    }
    if (!refill()) break;
  }
  cutRequested_ = false;
  buffer_.remove(0, start_);
  start_ = 0;
  draining_ = false;
}

}  // namespace yarnek
