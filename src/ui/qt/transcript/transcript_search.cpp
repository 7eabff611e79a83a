#include "ui/qt/transcript/transcript_search.h"

#include <algorithm>

namespace yarnek::qtui {
namespace {

// A turn of reading leaves the event loop free again within this time:
// typing into the find box and new lines are answered between turns.
constexpr qint64 kTurnMs = 8;
// How long Enter may read on when its match lies beyond the lines read so
// far, before the rest is left to the turns.
constexpr qint64 kMoveMs = 20;
// Lines read between looks at the clock.
constexpr qsizetype kLinesPerLook = 32;

}  // namespace

qsizetype nextMatchIn(QStringView text, QStringView needle, qsizetype from) {
  if (needle.isEmpty() || from > text.size() - needle.size()) return -1;
  return text.indexOf(needle, from, Qt::CaseInsensitive);
}

TranscriptSearch::TranscriptSearch(const ShownLines& lines) : lines_(lines) {
  timer_.setSingleShot(true);
  QObject::connect(&timer_, &QTimer::timeout, [this] { readFor(kTurnMs); });
}

void TranscriptSearch::setNeedle(const QString& needle, qsizetype nearLine) {
  needle_ = needle;
  std::vector<Hit>().swap(hits_);  // a short needle's index may have been large
  read_ = 0;
  counted_ = 0;
  current_ = {-1, 0};
  wanted_ = active() ? Wanted::Near : Wanted::Nothing;
  nearLine_ = nearLine;
  timer_.stop();
  if (active()) scheduleReading();
}

void TranscriptSearch::linesChanged(qsizetype line) {
  if (!active()) return;
  if (read_ > line) {
    while (!hits_.empty() && hits_.back().line >= line) {
      counted_ = hits_.back().before;
      hits_.pop_back();
    }
    read_ = line;
  }
  scheduleReading();
}

void TranscriptSearch::textReplaced() { setNeedle(needle_, 0); }

void TranscriptSearch::scheduleReading() {
  if (!complete() && !timer_.isActive()) timer_.start(0);
}

void TranscriptSearch::next() {
  if (!active()) return;
  wanted_ = hasCurrent() ? Wanted::Next : Wanted::Near;
  readFor(kMoveMs);
}

void TranscriptSearch::previous() {
  if (!active()) return;
  wanted_ = hasCurrent() ? Wanted::Previous : Wanted::Near;
  readFor(kMoveMs);
}

void TranscriptSearch::readFor(qint64 milliseconds) {
  if (!active()) return;
  const TextPoint before = current_;
  const qsizetype countedBefore = counted_;
  QElapsedTimer clock;
  clock.start();
  // A wanted move stops the reading at the first line that settles it:
  // Enter is answered at once, the rest is read in the turns after.
  const bool moving = wanted_ != Wanted::Nothing;
  bool settled = settleWanted();
  while (!complete() && clock.elapsed() < milliseconds && !(moving && settled)) {
    readLines(clock, milliseconds);
    settled = settleWanted();
  }
  scheduleReading();
  if (changed_ && (current_ != before || counted_ != countedBefore || complete())) changed_(current_ != before);
}

void TranscriptSearch::readLines(const QElapsedTimer& clock, qint64 milliseconds) {
  const qsizetype end = lines_.lineCount();
  // Stops early to settle a wanted move as soon as its line is read.
  const bool moving = wanted_ != Wanted::Nothing;
  while (read_ < end) {
    for (qsizetype n = 0; n < kLinesPerLook && read_ < end; ++n, ++read_) {
      const QString text = lines_.lineText(read_);
      qsizetype matches = 0;
      for (qsizetype at = nextMatchIn(text, needle_, 0); at >= 0; at = nextMatchIn(text, needle_, at + needle_.size()))
        ++matches;
      if (matches == 0) continue;
      hits_.push_back({read_, counted_});
      counted_ += matches;
      if (moving) {
        ++read_;
        return;
      }
    }
    if (clock.elapsed() >= milliseconds) return;
  }
}

std::vector<TranscriptSearch::Hit>::const_iterator TranscriptSearch::firstHitFrom(qsizetype line) const {
  return std::lower_bound(hits_.begin(), hits_.end(), line, [](const Hit& h, qsizetype l) { return h.line < l; });
}

std::vector<TranscriptSearch::Hit>::const_iterator TranscriptSearch::hitOf(qsizetype line) const {
  const auto hit = firstHitFrom(line);
  return hit != hits_.end() && hit->line == line ? hit : hits_.end();
}

std::vector<qsizetype> TranscriptSearch::columnsIn(qsizetype line) const {
  std::vector<qsizetype> columns;
  const QString text = lines_.lineText(line);
  for (qsizetype at = nextMatchIn(text, needle_, 0); at >= 0; at = nextMatchIn(text, needle_, at + needle_.size()))
    columns.push_back(at);
  return columns;
}

qsizetype TranscriptSearch::ordinal() const {
  if (!hasCurrent()) return 0;
  const auto hit = hitOf(current_.line);
  if (hit == hits_.end()) return 0;
  const std::vector<qsizetype> columns = columnsIn(current_.line);
  const auto at = std::find(columns.begin(), columns.end(), current_.column);
  return at == columns.end() ? 0 : hit->before + (at - columns.begin()) + 1;
}

void TranscriptSearch::moveTo(TextPoint match) {
  current_ = match;
  wanted_ = Wanted::Nothing;
}

// Makes the wanted move if the lines read so far decide it; true when nothing is wanted any more.
bool TranscriptSearch::settleWanted() {
  const auto firstIn = [this](qsizetype line) { return TextPoint{line, columnsIn(line).front()}; };
  const auto lastIn = [this](qsizetype line) { return TextPoint{line, columnsIn(line).back()}; };
  switch (wanted_) {
    case Wanted::Nothing:
      return true;
    case Wanted::Near: {
      const auto hit = firstHitFrom(nearLine_);
      if (hit != hits_.end())
        moveTo(firstIn(hit->line));
      else if (complete() && !hits_.empty())
        moveTo(lastIn(hits_.back().line));
      break;
    }
    case Wanted::Next: {
      const std::vector<qsizetype> columns = columnsIn(current_.line);
      const auto after = std::upper_bound(columns.begin(), columns.end(), current_.column);
      if (after != columns.end()) {
        moveTo({current_.line, *after});
        break;
      }
      const auto hit = firstHitFrom(current_.line + 1);
      if (hit != hits_.end())
        moveTo(firstIn(hit->line));
      else if (complete() && !hits_.empty())
        moveTo(firstIn(hits_.front().line));
      break;
    }
    case Wanted::Previous: {
      const std::vector<qsizetype> columns = columnsIn(current_.line);
      const auto before = std::lower_bound(columns.begin(), columns.end(), current_.column);
      if (before != columns.begin()) {
        moveTo({current_.line, *(before - 1)});
        break;
      }
      const auto hit = firstHitFrom(current_.line);
      if (hit != hits_.begin())
        moveTo(lastIn((hit - 1)->line));
      else if (complete() && !hits_.empty())
        moveTo(lastIn(hits_.back().line));
      break;
    }
  }
  return wanted_ == Wanted::Nothing;
}

}  // namespace yarnek::qtui
