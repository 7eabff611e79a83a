#pragma once
// The wrapped rows of what a transcript view shows (ShownLines), counted from
// the top: the earlier lines' rows above the transcript's own. Each part is
// a WrappedRows; the earlier part counts its lines from the bottom up, as
// they are kept, so a page put on top only grows it, and nothing already
// measured in either part is measured again.

#include "ui/qt/transcript/wrapped_rows.h"

#include <QtGlobal>

#include <utility>

namespace yarnek::qtui {

class ShownRows {
 public:
  // `earlier` and `own` lines, none measured.
  void reset(qsizetype earlier, qsizetype own);
  // Adds own lines of one row, not yet measured, until there are `lines` in all.
  void growTo(qsizetype lines) { own_.growTo(lines - earlierCount()); }
  // A page went on top: `lines` more earlier lines; `topReplaced` when the
  // line that was at the top is another one now, to be measured anew.
  void addEarlier(qsizetype lines, bool topReplaced);

  qsizetype earlierCount() const { return earlier_.lineCount(); }
  qsizetype lineCount() const { return earlierCount() + own_.lineCount(); }
  bool isMeasured(qsizetype line) const;
  int rows(qsizetype line) const;
  void setRows(qsizetype line, int rows);
  void forget(qsizetype line);
  qsizetype measuredCount() const { return earlier_.measuredCount() + own_.measuredCount(); }

  qint64 totalRows() const { return earlier_.totalRows() + own_.totalRows(); }
  // As WrappedRows::lineAt, over both parts.
  std::pair<qsizetype, int> lineAt(qint64 row) const;

 private:
  // An earlier line's index in earlier_, counted from the bottom.
  qsizetype fromBottom(qsizetype line) const { return earlierCount() - 1 - line; }

  WrappedRows earlier_;
  WrappedRows own_;
};

}  // namespace yarnek::qtui
