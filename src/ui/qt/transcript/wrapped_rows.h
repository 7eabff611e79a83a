#pragma once
// How many screen rows each transcript line takes once wrapped, and where a
// row lies, without measuring every line: a line counts as one row until it
// has been laid out (only shown lines ever are), and the sums run in a
// Fenwick tree over blocks of 64 lines, so adding a line, recording a
// measurement and finding the line at a scroll position each cost O(log n)
// and a walk through one block. A line's count takes one byte (more than 254
// rows, a line of thousands of characters in a narrow window, go in a map),
// the tree an eighth of a byte a line.
//
// A line's own measurement never moves the rows above it, so the row at the
// top of the view stays put while lines below it are measured.

#include <QList>
#include <QtGlobal>

#include <unordered_map>
#include <utility>

namespace yarnek::qtui {

class WrappedRows {
 public:
  // `lines` lines, none measured.
  void reset(qsizetype lines);
  // Adds lines of one row, not yet measured, until there are `lines`.
  void growTo(qsizetype lines);

  qsizetype lineCount() const { return qsizetype(rows_.size()); }
  bool isMeasured(qsizetype line) const { return rows_[line] > 0; }
  int rows(qsizetype line) const;
  void setRows(qsizetype line, int rows);
  // The line changed: it counts as one row again until measured anew.
  void forget(qsizetype line);
  qsizetype measuredCount() const { return measured_; }

  qint64 totalRows() const { return lineCount() + extraRows_; }
  // The line that holds `row` and the row's index within that line; a row
  // past the end gives the last row of the last line.
  std::pair<qsizetype, int> lineAt(qint64 row) const;

 private:
  static constexpr qsizetype kBlockLines = 64;
  // A stored count this high means the line's rows are in manyRows_.
  static constexpr quint8 kManyRows = 255;

  qsizetype blockCount() const { return qsizetype(tree_.size()) - 1; }

  // QLists grow in place where they can (see TranscriptLines).
  QList<quint8> rows_;  // 0: not measured, counts as one
  std::unordered_map<qsizetype, int> manyRows_;
  QList<qint64> tree_;  // 1-based Fenwick tree of the rows beyond the first, per block of lines
  qint64 extraRows_ = 0;
  qsizetype measured_ = 0;
};

}  // namespace yarnek::qtui
