#pragma once
// The text of a transcript, stored compactly: the characters of all lines in
// large shared chunks, one byte each for a line whose characters all fit in
// Latin-1 (nearly every chat line) and two otherwise, and per line only where
// its text lies, its length and how many runs of one bold flag and colour it
// has (nine bytes). Where a line begins in text() and where its runs begin
// are kept for every 64th line only and summed up from there, so a flood of a
// million chat lines costs less than half again the size of their text.
// Appending costs the same however many lines there are; nothing per line is
// allocated on its own.
//
// Line breaks are not stored: a line ends where the next begins, and text()
// reads each break as CR LF. The last line is always the open one that
// appended text goes to (empty after a final break).

#include "ui/controls.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <compare>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace yarnek::qtui {

// A place in the text: a line, and a column counted in characters within it.
struct TextPoint {
  qsizetype line = 0;
  qsizetype column = 0;
  auto operator<=>(const TextPoint&) const = default;
};

class TranscriptLines {
 public:
  struct Look {
    bool bold = false;
    ui::Colour colour = ui::Black;
    bool operator==(const Look&) const = default;
  };
  // Where a run begins within its line, and its look; it lasts to the next
  // run of the line or to the line's end.
  class Run {
   public:
    Run(quint32 start, Look look) : start_(start), look_((look.colour & 0xFFFFFF) | (look.bold ? kBold : 0)) {}
    qsizetype start() const { return start_; }
    Look look() const { return {(look_ & kBold) != 0, look_ & 0xFFFFFF}; }

   private:
    static constexpr quint32 kBold = 1u << 24;
    quint32 start_;
    quint32 look_;
  };

  TranscriptLines();
  TranscriptLines(TranscriptLines&&) noexcept;
  TranscriptLines& operator=(TranscriptLines&&) noexcept;
  ~TranscriptLines();

  qsizetype lineCount() const { return qsizetype(lines_.size()); }
  QString lineText(qsizetype line) const;
  qsizetype lineLength(qsizetype line) const { return lines_[line].length; }
  std::span<const Run> runs(qsizetype line) const;
  // The length of text(), kept as text is added.
  qsizetype textLength() const { return characters_ + 2 * (lineCount() - 1); }
  // The whole text, each line break as CR LF.
  QString text() const;
  // Where a line begins in text().
  qsizetype lineStart(qsizetype line) const { return locate(line).start; }
  // The line that holds a position of text(), its line break counted with
  // it; positions past the end give the last line. A binary search over the
  // blocks, then a walk within one.
  qsizetype lineAt(qsizetype position) const;
  // text().mid(from, to - from) for 0 <= from <= to <= textLength(), read
  // from the lines it touches only.
  QString textBetween(qsizetype from, qsizetype to) const;
  // How many times a line's characters were read out, by any reader: what a
  // caller's answer cost, for tests and benchmarks to watch.
  qsizetype linesRead() const { return linesRead_; }

  // Adds text at the end with one look. CR LF, a lone CR and a lone LF each
  // end the line; everything else is kept exactly as given.
  void append(QStringView text, Look look);
  void clear();

 private:
  // Lines are grouped in blocks of this many: what a line's place in text()
  // and in runs_ would cost per line is kept per block instead.
  static constexpr qsizetype kBlockLines = 64;
  // A run count this high or higher is kept in manyRuns_.
  static constexpr quint8 kManyRuns = 255;

  // The chunks lie one after another in one space of byte addresses, so a
  // line's place is one number: its address less its block's base address.
  struct Line {
    quint32 address;
    quint32 length : 31;  // in characters
    quint32 wide : 1;     // two bytes a character, at an even address; else one (Latin-1)
  };
  struct Block {
    qsizetype start;     // where its first line begins in text()
    qsizetype firstRun;  // its first line's first run in runs_
    qint64 base;         // the address its lines' addresses count from
  };
  struct Chunk {
    std::unique_ptr<char[]> bytes;
    qint64 base = 0;  // the address of its first byte
    qsizetype used = 0;
    qsizetype capacity = 0;
  };
  // Where a line begins in text() and where its runs begin in runs_.
  struct Place {
    qsizetype line = -1;
    qsizetype start = 0;
    qsizetype firstRun = 0;
  };

  Place locate(qsizetype line) const;
  qint64 addressOf(qsizetype line) const;
  void setAddress(qsizetype line, qint64 address);
  const char* bytesAt(qint64 address) const;
  qsizetype runCount(qsizetype line) const;
  void countRun(qsizetype line);

  void appendToOpenLine(QStringView piece, Look look);
  void widenOpenLine();
  void makeRoomInOpenLine(qsizetype bytes);
  void endLine();

  // The lists that grow a line at a time are QLists: their elements are
  // relocatable, so growing reallocates in place where it can (and glibc
  // moves a large block's pages rather than copying them): no copy of
  // millions of entries stalls an arrival, nor holds twice the memory.
  std::vector<Chunk> chunks_;
  QList<Line> lines_;
  QList<quint8> runCounts_;                            // per line; kManyRuns: see manyRuns_
  std::unordered_map<qsizetype, qsizetype> manyRuns_;  // lines of kManyRuns runs or more
  QList<Block> blocks_;
  QList<Run> runs_;
  qsizetype characters_ = 0;  // all lines' characters, breaks not counted
  // The last place located: readers go through lines in order, and each
  // next line then costs one step from it rather than a walk from its block.
  mutable Place lastPlace_;
  mutable size_t lastChunk_ = 0;  // the chunk bytesAt() found last
  mutable qsizetype linesRead_ = 0;
};

}  // namespace yarnek::qtui
