#include "ui/qt/transcript_lines.h"

#include <algorithm>
#include <cstring>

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
  lines_.assign(1, Line{0, 0, 0, 0, 0, 0});
  runs_.clear();
  characters_ = 0;
}

QString TranscriptLines::lineText(qsizetype line) const {
  const Line& l = lines_[size_t(line)];
  ++linesRead_;
  if (l.length == 0) return {};
  const char* bytes = chunks_[l.chunk].bytes.get() + l.offset;
  if (!l.wide) return QString::fromLatin1(bytes, qsizetype(l.length));
  return QString(reinterpret_cast<const QChar*>(bytes), qsizetype(l.length));
}

qsizetype TranscriptLines::runEnd(qsizetype line) const {
  return line + 1 < lineCount() ? qsizetype(lines_[size_t(line + 1)].firstRun) : qsizetype(runs_.size());
}

std::span<const TranscriptLines::Run> TranscriptLines::runs(qsizetype line) const {
  const qsizetype first = lines_[size_t(line)].firstRun;
  return std::span<const Run>(runs_.data() + first, size_t(runEnd(line) - first));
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
  // The first line that begins behind the position, less one.
  const auto behind = std::upper_bound(lines_.begin() + 1, lines_.end(), position,
                                       [](qsizetype p, const Line& line) { return p < line.start; });
  return qsizetype(behind - lines_.begin()) - 1;
}

QString TranscriptLines::textBetween(qsizetype from, qsizetype to) const {
  QString out;
  if (from >= to) return out;
  out.reserve(to - from);
  for (qsizetype line = lineAt(from); line < lineCount() && lineStart(line) < to; ++line) {
    QString withBreak = lineText(line);
    if (line + 1 < lineCount()) withBreak += QStringLiteral("\r\n");
    const qsizetype start = lineStart(line);
    const qsizetype first = std::max(from, start) - start;
    out += QStringView(withBreak).sliced(first, std::min(to, start + withBreak.size()) - start - first);
  }
  return out;
}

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
    // CR LF is one break, and a CR or LF alone is one too; "a\r\nb\n" leaves lines "a" and "b" and
    // an empty open line.
    if (chars[end] == u'\r' && from < size && chars[from] == u'\n') ++from;
    endLine();
  }
}

void TranscriptLines::appendToOpenLine(QStringView piece, Look look) {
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
  if (qsizetype(runs_.size()) == qsizetype(line.firstRun) || runs_.back().look() != look)
    runs_.emplace_back(line.length, look);
  line.length += quint32(piece.size());
  characters_ += piece.size();
}

// The open line is always the last text of the last chunk, so it grows in
// place; when the chunk is full it moves whole to a new one.
void TranscriptLines::makeRoomInOpenLine(qsizetype bytes) {
  Line& line = lines_.back();
  if (!chunks_.empty() && chunks_.back().capacity - chunks_.back().used >= bytes) return;
  const qsizetype lineBytes = qsizetype(line.length) * (line.wide ? 2 : 1);
  Chunk fresh;
  fresh.capacity = std::max(kChunkBytes, lineBytes + bytes);
  fresh.bytes = std::make_unique_for_overwrite<char[]>(size_t(fresh.capacity));
  if (lineBytes > 0) {
    Chunk& old = chunks_.back();
    std::memcpy(fresh.bytes.get(), old.bytes.get() + line.offset, size_t(lineBytes));
    old.used -= lineBytes;
  }
  fresh.used = lineBytes;
  chunks_.push_back(std::move(fresh));
  line.chunk = quint32(chunks_.size() - 1);
  line.offset = 0;
}

// A character beyond Latin-1 arrived: the open line is rewritten two bytes a
// character, at an even offset.
void TranscriptLines::widenOpenLine() {
  Line& line = lines_.back();
  const QString existing = lineText(lineCount() - 1);
  if (!chunks_.empty()) {
    Chunk& chunk = chunks_.back();
    chunk.used = line.offset;
    chunk.used += chunk.used & 1;
    line.offset = quint32(std::min(chunk.used, chunk.capacity));
    chunk.used = line.offset;
  }
  line.wide = 1;
  line.length = 0;
  makeRoomInOpenLine(existing.size() * 2);
  Chunk& chunk = chunks_.back();
  std::memcpy(chunk.bytes.get() + chunk.used, existing.utf16(), size_t(existing.size()) * 2);
  chunk.used += existing.size() * 2;
  lines_.back().length = quint32(existing.size());
}

void TranscriptLines::endLine() {
  const quint32 chunk = chunks_.empty() ? 0 : quint32(chunks_.size() - 1);
  const quint32 offset = chunks_.empty() ? 0 : quint32(chunks_.back().used);
  const qsizetype start = textLength() + 2;
  lines_.push_back(Line{chunk, 0, offset, 0, quint32(runs_.size()), start});
}

}  // namespace yarnek::qtui
