#include "ui/qt/transcript/wrapped_rows.h"

#include <algorithm>
#include <bit>

namespace yarnek::qtui {
namespace {

qsizetype lowBit(qsizetype i) { return i & -i; }

qsizetype blocksFor(qsizetype lines, qsizetype blockLines) { return (lines + blockLines - 1) / blockLines; }

}  // namespace

void WrappedRows::reset(qsizetype lines) {
  rows_ = QList<quint8>(lines, 0);
  manyRows_.clear();
  tree_ = QList<qint64>(blocksFor(lines, kBlockLines) + 1, 0);
  extraRows_ = 0;
  measured_ = 0;
}

void WrappedRows::growTo(qsizetype lines) {
  while (lineCount() < lines) {
    if (lineCount() % kBlockLines == 0) {
      // A new node covers the lowBit(i) blocks ending at it: its own (no
      // extra rows yet) and those its lower neighbours already sum.
      const qsizetype i = blockCount() + 1;
      qint64 sum = 0;
      for (qsizetype step = 1; step < lowBit(i); step <<= 1) sum += tree_[i - step];
      tree_.push_back(sum);
    }
    rows_.push_back(0);
  }
}

int WrappedRows::rows(qsizetype line) const {
  const quint8 stored = rows_[line];
  if (stored == 0) return 1;
  return stored < kManyRows ? stored : manyRows_.at(line);
}

void WrappedRows::setRows(qsizetype line, int rows) {
  if (rows < 1) rows = 1;
  quint8& stored = rows_[line];
  if (stored == 0) ++measured_;
  const qint64 delta = qint64(rows) - qint64(this->rows(line));
  if (stored == kManyRows) manyRows_.erase(line);
  if (rows < kManyRows) {
    stored = quint8(rows);
  } else {
    stored = kManyRows;
    manyRows_[line] = rows;
  }
  if (delta == 0) return;
  extraRows_ += delta;
  for (qsizetype i = line / kBlockLines + 1; i <= blockCount(); i += lowBit(i)) tree_[i] += delta;
}

void WrappedRows::forget(qsizetype line) {
  if (rows_[line] == 0) return;
  setRows(line, 1);
  rows_[line] = 0;
  --measured_;
}

std::pair<qsizetype, int> WrappedRows::lineAt(qint64 row) const {
  if (lineCount() == 0) return {0, 0};
  if (row >= totalRows()) return {lineCount() - 1, rows(lineCount() - 1) - 1};
  if (row < 0) row = 0;
  // Descend the tree for the most blocks whose rows all lie before `row`
  // (only the last block may have fewer than kBlockLines lines)...
  qsizetype before = 0;
  qint64 remaining = row;
  for (qsizetype step = std::bit_floor(size_t(blockCount())); step > 0; step >>= 1) {
    const qsizetype next = before + step;
    if (next > blockCount()) continue;
    const qint64 rowsThere = tree_[next] + std::min(next * kBlockLines, lineCount()) - before * kBlockLines;
    if (rowsThere <= remaining) {
      before = next;
      remaining -= rowsThere;
    }
  }
  // ... then walk the lines of the next block.
  qsizetype line = before * kBlockLines;
  for (int here = rows(line); remaining >= here && line + 1 < lineCount(); here = rows(line)) {
    remaining -= here;
    ++line;
  }
  return {line, int(remaining)};
}

}  // namespace yarnek::qtui
