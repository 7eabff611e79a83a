#include "ui/qt/wrapped_rows.h"

#include <bit>

namespace yarnek::qtui {
namespace {

qsizetype lowBit(qsizetype i) { return i & -i; }

}  // namespace

void WrappedRows::reset(qsizetype lines) {
  rows_.assign(size_t(lines), 0);
  tree_.assign(size_t(lines) + 1, 0);
  extraRows_ = 0;
  measured_ = 0;
}

void WrappedRows::growTo(qsizetype lines) {
  while (lineCount() < lines) {
    rows_.push_back(0);
    // A new node covers the lowBit(i) lines ending at it: its own (no extra
    // rows yet) and those its lower neighbours already sum.
    const qsizetype i = lineCount();
    qint64 sum = 0;
    for (qsizetype step = 1; step < lowBit(i); step <<= 1) sum += tree_[size_t(i - step)];
    tree_.push_back(sum);
  }
}

void WrappedRows::setRows(qsizetype line, int rows) {
  if (rows < 1) rows = 1;
  int& stored = rows_[size_t(line)];
  if (stored == 0) ++measured_;
  const qint64 delta = qint64(rows) - qint64(stored > 0 ? stored : 1);
  stored = rows;
  if (delta == 0) return;
  extraRows_ += delta;
  for (qsizetype i = line + 1; i <= lineCount(); i += lowBit(i)) tree_[size_t(i)] += delta;
}

void WrappedRows::forget(qsizetype line) {
  if (rows_[size_t(line)] == 0) return;
  setRows(line, 1);
  rows_[size_t(line)] = 0;
  --measured_;
}

std::pair<qsizetype, int> WrappedRows::lineAt(qint64 row) const {
  if (lineCount() == 0) return {0, 0};
  if (row >= totalRows()) return {lineCount() - 1, rows(lineCount() - 1) - 1};
  if (row < 0) row = 0;
  // Descend the tree for the most lines whose rows all lie before `row`.
  qsizetype before = 0;
  qint64 remaining = row;
  for (qsizetype step = std::bit_floor(size_t(lineCount())); step > 0; step >>= 1) {
    const qsizetype next = before + step;
    if (next <= lineCount() && tree_[size_t(next)] + step <= remaining) {
      before = next;
      remaining -= tree_[size_t(next)] + step;
    }
  }
  return {before, int(remaining)};
}

}  // namespace yarnek::qtui
