#include "ui/qt/transcript/transcript_lines.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace yarnek::qtui {
namespace {

// Bytes per chunk: large enough that chunks are few, small enough that the
// unused tail of the last one costs little.
constexpr qsizetype kChunkBytes = 32 * 1024;

bool isLatin1(QStringView text) {
  for (QChar c : text)
    if (c.unicode() > 0xFF) return false;
  return true;
}

bool isBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

}  // namespace

TranscriptLines::TranscriptLines() { clear(); }
TranscriptLines::TranscriptLines(TranscriptLines&&) noexcept = default;
TranscriptLines& TranscriptLines::operator=(TranscriptLines&&) noexcept = default;
TranscriptLines::~TranscriptLines() = default;

void TranscriptLines::clear() {
  chunks_.clear();
  lines_ = {Line{0, 0, 0}};
  runCounts_ = {0};
  manyRuns_.clear();
  blocks_ = {Block{0, 0, 0}};
  runs_.clear();
  characters_ = 0;
  lastPlace_ = {};
  lastChunk_ = 0;
}

// --- where a line lies

TranscriptLines::Place TranscriptLines::locate(qsizetype line) const {
  const qsizetype blockFirst = line - line % kBlockLines;
  Place place = lastPlace_;
  if (place.line < blockFirst || place.line > line) {
    const Block& block = blocks_[line / kBlockLines];
    place = {blockFirst, block.start, block.firstRun};
  }
  for (; place.line < line; ++place.line) {
    place.start += lineLength(place.line) + 2;
    place.firstRun += runCount(place.line);
  }
  lastPlace_ = place;
  return place;
}

qint64 TranscriptLines::addressOf(qsizetype line) const {
  return blocks_[line / kBlockLines].base + lines_[line].address;
}

void TranscriptLines::setAddress(qsizetype line, qint64 address) {
  const qint64 offset = address - blocks_[line / kBlockLines].base;
  // Addresses only grow, from the base on; 4 GiB of text in one block's
  // lines would take more memory than a chat client ever has.
  Q_ASSERT(offset >= 0 && offset <= std::numeric_limits<quint32>::max());
  lines_[line].address = quint32(offset);
}

const char* TranscriptLines::bytesAt(qint64 address) const {
  const auto holds = [this, address](size_t c) {
    return c < chunks_.size() && chunks_[c].base <= address &&
           (c + 1 == chunks_.size() || address < chunks_[c + 1].base);
  };
  // Readers going through the lines in order stay in a chunk or step to the
  // next; otherwise, the last chunk that begins at or before the address.
  if (!holds(lastChunk_) && !holds(++lastChunk_)) {
    const auto after = std::upper_bound(chunks_.begin(), chunks_.end(), address,
                                        [](qint64 a, const Chunk& chunk) { return a < chunk.base; });
    lastChunk_ = size_t(after - chunks_.begin()) - 1;
  }
  const Chunk& chunk = chunks_[lastChunk_];
  return chunk.bytes.get() + (address - chunk.base);
}

qsizetype TranscriptLines::runCount(qsizetype line) const {
  const quint8 count = runCounts_[line];
  return count < kManyRuns ? count : manyRuns_.at(line);
}

void TranscriptLines::countRun(qsizetype line) {
  quint8& count = runCounts_[line];
  if (count < kManyRuns) {
    if (++count == kManyRuns) manyRuns_[line] = kManyRuns;
  } else {
    ++manyRuns_[line];
  }
}

// --- reading

QString TranscriptLines::lineText(qsizetype line) const {
  const Line& l = lines_[line];
  ++linesRead_;
  if (l.length == 0) return {};
  const char* bytes = bytesAt(addressOf(line));
  if (!l.wide) return QString::fromLatin1(bytes, qsizetype(l.length));
  return QString(reinterpret_cast<const QChar*>(bytes), qsizetype(l.length));
}

std::span<const TranscriptLines::Run> TranscriptLines::runs(qsizetype line) const {
  return std::span<const Run>(runs_.constData() + locate(line).firstRun, size_t(runCount(line)));
}

QString TranscriptLines::text() const {
  QString all;
  all.reserve(textLength());
  for (qsizetype i = 0; i < lineCount(); ++i) {
    if (i > 0) all += QStringLiteral("\r\n");
    all += lineText(i);
  }
  return all;
}

qsizetype TranscriptLines::lineAt(qsizetype position) const {
  // The last block that begins at or before the position, then its line.
  const auto behind = std::upper_bound(blocks_.begin() + 1, blocks_.end(), position,
                                       [](qsizetype p, const Block& block) { return p < block.start; });
  qsizetype line = qsizetype(behind - blocks_.begin() - 1) * kBlockLines;
  qsizetype next = (behind - 1)->start + lineLength(line) + 2;
  while (line + 1 < lineCount() && next <= position) {
    ++line;
    next += lineLength(line) + 2;
  }
  return line;
}

QString TranscriptLines::textBetween(qsizetype from, qsizetype to) const {
  QString out;
  if (from >= to) return out;
  out.reserve(to - from);
  qsizetype line = lineAt(from);
  for (qsizetype start = lineStart(line); line < lineCount() && start < to; ++line) {
    QString withBreak = lineText(line);
    if (line + 1 < lineCount()) withBreak += QStringLiteral("\r\n");
    const qsizetype first = std::max(from, start) - start;
    out += QStringView(withBreak).sliced(first, std::min(to, start + withBreak.size()) - start - first);
    start += withBreak.size();
  }
  return out;
}

// --- appending

void TranscriptLines::append(QStringView text, Look look) {
  const char16_t* chars = text.utf16();
  const qsizetype size = text.size();
  qsizetype from = 0;
  while (from < size) {
    qsizetype end = from;
    while (end < size && !isBreak(chars[end])) ++end;
    if (end > from) appendToOpenLine(text.sliced(from, end - from), look);
    if (end == size) break;
    from = end + 1;
    if (chars[end] == u'\r' && from < size && chars[from] == u'\n') ++from;
    endLine();
  }
}

void TranscriptLines::appendToOpenLine(QStringView piece, Look look) {
  const qsizetype open = lineCount() - 1;
  if (!lines_.back().wide && !isLatin1(piece)) widenOpenLine();
  const bool wide = lines_.back().wide;
  makeRoomInOpenLine(piece.size() * (wide ? 2 : 1));
  Line& line = lines_.back();
  Chunk& chunk = chunks_.back();
  char* at = chunk.bytes.get() + chunk.used;
  if (wide) {
    std::memcpy(at, piece.utf16(), size_t(piece.size()) * 2);
    chunk.used += piece.size() * 2;
  } else {
    for (QChar c : piece) *at++ = char(c.unicode());
    chunk.used += piece.size();
  }
  if (runCount(open) == 0 || runs_.back().look() != look) {
    runs_.emplace_back(quint32(line.length), look);
    countRun(open);
  }
  line.length += quint32(piece.size());
  characters_ += piece.size();
}

// The open line is always the last text of the last chunk, so it grows in
// place; when the chunk is full it moves whole to a new one.
void TranscriptLines::makeRoomInOpenLine(qsizetype bytes) {
  if (!chunks_.empty() && chunks_.back().capacity - chunks_.back().used >= bytes) return;
  const qsizetype open = lineCount() - 1;
  const Line& line = lines_.back();
  const qsizetype lineBytes = qsizetype(line.length) * (line.wide ? 2 : 1);
  Chunk fresh;
  fresh.capacity = std::max(kChunkBytes, lineBytes + bytes);
  fresh.capacity += fresh.capacity & 1;  // every chunk begins at an even address, as wide lines need
  fresh.base = chunks_.empty() ? 0 : chunks_.back().base + chunks_.back().capacity;
  fresh.bytes = std::make_unique_for_overwrite<char[]>(size_t(fresh.capacity));
  if (lineBytes > 0) {
    Chunk& old = chunks_.back();
    std::memcpy(fresh.bytes.get(), old.bytes.get() + (addressOf(open) - old.base), size_t(lineBytes));
    old.used -= lineBytes;
  }
  fresh.used = lineBytes;
  setAddress(open, fresh.base);
  chunks_.push_back(std::move(fresh));
}

// A character beyond Latin-1 arrived: the open line is rewritten two bytes a
// character, at an even address.
void TranscriptLines::widenOpenLine() {
  const qsizetype open = lineCount() - 1;
  const QString existing = lineText(open);
  if (!chunks_.empty()) {
    Chunk& chunk = chunks_.back();
    qsizetype offset = addressOf(open) - chunk.base;
    offset += offset & 1;
    chunk.used = std::min(offset, chunk.capacity);
    setAddress(open, chunk.base + chunk.used);
  }
  lines_.back().wide = 1;
  lines_.back().length = 0;
  makeRoomInOpenLine(existing.size() * 2);
  Chunk& chunk = chunks_.back();
  std::memcpy(chunk.bytes.get() + chunk.used, existing.utf16(), size_t(existing.size()) * 2);
  chunk.used += existing.size() * 2;
  lines_.back().length = quint32(existing.size());
}

void TranscriptLines::endLine() {
  const qint64 address = chunks_.empty() ? 0 : chunks_.back().base + chunks_.back().used;
  const qsizetype line = lineCount();
  if (line % kBlockLines == 0) {
    const qsizetype start = textLength() + 2;
    blocks_.push_back(Block{start, qsizetype(runs_.size()), address});
  }
  lines_.push_back(Line{0, 0, 0});
  runCounts_.push_back(0);
  setAddress(line, address);
}

}  // namespace yarnek::qtui
