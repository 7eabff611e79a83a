#include "ui/qt/transcript/shown_rows.h"

namespace yarnek::qtui {

void ShownRows::reset(qsizetype earlier, qsizetype own) {
  earlier_.reset(earlier);
  own_.reset(own);
}

void ShownRows::addEarlier(qsizetype lines, bool topReplaced) {
  if (topReplaced && earlierCount() > 0) earlier_.forget(earlierCount() - 1);
  earlier_.growTo(earlierCount() + lines);
}

bool ShownRows::isMeasured(qsizetype line) const {
  return line < earlierCount() ? earlier_.isMeasured(fromBottom(line)) : own_.isMeasured(line - earlierCount());
}

int ShownRows::rows(qsizetype line) const {
  return line < earlierCount() ? earlier_.rows(fromBottom(line)) : own_.rows(line - earlierCount());
}

void ShownRows::setRows(qsizetype line, int rows) {
  if (line < earlierCount())
    earlier_.setRows(fromBottom(line), rows);
  else
    own_.setRows(line - earlierCount(), rows);
}

void ShownRows::forget(qsizetype line) {
  if (line < earlierCount())
    earlier_.forget(fromBottom(line));
  else
    own_.forget(line - earlierCount());
}

std::pair<qsizetype, int> ShownRows::lineAt(qint64 row) const {
  const qint64 earlierRows = earlier_.totalRows();
  if (row >= earlierRows) {
    const auto [line, rowInLine] = own_.lineAt(row - earlierRows);
    return {earlierCount() + line, rowInLine};
  }
  // Counted from the bottom of the earlier part, a row's line is found the
  // same way; its row within the line is then counted from the line's end.
  const auto [line, fromEnd] = earlier_.lineAt(earlierRows - 1 - std::max<qint64>(row, 0));
  return {fromBottom(line), earlier_.rows(line) - 1 - fromEnd};
}

}  // namespace yarnek::qtui
