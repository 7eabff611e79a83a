// The transcript view's caret: the keys that move it and select with it,
// where it is drawn, and what a screen reader is told of it, in the logic's
// offsets.

#include "ui/qt/transcript/transcript_view.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace yarnek::qtui {
int TranscriptView::rowOfColumn(const QTextLayout& layout, qsizetype column) {
  const QTextLine row = layout.lineForTextPosition(int(column));
  // A line laid out with no row has one all the same.
  return row.isValid() ? row.lineNumber() : std::max(0, layout.lineCount() - 1);
}

// --- the logic's offsets

TextPoint TranscriptView::pointOfOffset(qsizetype offset) const {
  offset = std::clamp<qsizetype>(offset, 0, lines_.textLength());
  const qsizetype line = lines_.lineAt(offset);
  // An offset between a break's CR and LF stands at its line's end.
  return {shown_.firstOwn() + line, std::min(offset - lines_.lineStart(line), lines_.lineLength(line))};
}

qsizetype TranscriptView::offsetOfPoint(TextPoint point) const {
  if (point.line < shown_.firstOwn()) return 0;
  const qsizetype line = std::min(point.line - shown_.firstOwn(), lines_.lineCount() - 1);
  return lines_.lineStart(line) + std::min(point.column, lines_.lineLength(line));
}

qsizetype TranscriptView::caretOffset() const { return offsetOfPoint(cursor_); }

std::pair<qsizetype, qsizetype> TranscriptView::selectedOffsets() const {
  const qsizetype anchor = offsetOfPoint(anchor_), caret = offsetOfPoint(cursor_);
  return {std::min(anchor, caret), std::max(anchor, caret)};
}

void TranscriptView::selectOffsets(qsizetype anchor, qsizetype caret) {
  const TextPoint oldAnchor = anchor_, oldCursor = cursor_;
  anchor_ = pointOfOffset(anchor);
  cursor_ = pointOfOffset(caret);
  caretX_.reset();
  scrollToCaret();
  caretChanged(oldAnchor, oldCursor);
}

void TranscriptView::showOffsets(qsizetype from, qsizetype to) {
  const TextPoint start = pointOfOffset(from), end = pointOfOffset(std::max(from, to));
  showMatch(start, end.line == start.line ? end.column - start.column : 1);
}

QRect TranscriptView::characterRect(qsizetype offset) {
  if (offset < 0 || offset >= lines_.textLength()) return {};
  const TextPoint at = pointOfOffset(offset);
  rows_.growTo(shown_.lineCount());
  const QTextLayout& layout = layoutOf(at.line);
  const int rowNumber = rowOfColumn(layout, at.column);
  if (rowNumber >= layout.lineCount()) return {};
  const QTextLine row = layout.lineAt(rowNumber);
  const qreal left = row.cursorToX(int(at.column));
  // A line break is as wide as a space, as a text box shows its selection.
  const qreal right = at.column < shown_.lineLength(at.line) ? row.cursorToX(int(at.column) + 1)
                                                             : left + QFontMetricsF(font()).horizontalAdvance(u' ');
  const qint64 top = (firstRowOf(at.line) + rowNumber - verticalScrollBar()->value()) * rowHeight_ + kMargin;
  const QRect local(QPoint(kMargin + int(std::min(left, right)), int(std::clamp<qint64>(top, -(1 << 30), 1 << 30))),
                    QSize(std::max(1, int(std::abs(right - left))), rowHeight_));
  // A reader may ask about lines far from the view, of a window never
  // painted: what it had laid out goes again as drawing would drop it.
  const qsizetype firstShown = rows_.lineAt(verticalScrollBar()->value()).first;
  dropLayoutsOutside(firstShown, firstShown + visibleRows());
  return QRect(viewport()->mapToGlobal(local.topLeft()), local.size());
}

qsizetype TranscriptView::offsetAtPoint(const QPoint& global) {
  const QPoint position = viewport()->mapFromGlobal(global);
  if (!viewport()->rect().contains(position)) return -1;
  const qint64 row = rowAt(position);
  if (row < 0 || row >= rows_.totalRows()) return -1;
  const auto [line, rowInLine] = rows_.lineAt(row);
  if (shown_.isEarlier(line)) return -1;
  const QTextLayout& layout = layoutOf(line);
  if (rowInLine >= layout.lineCount()) return -1;
  const QTextLine textRow = layout.lineAt(rowInLine);
  const qreal x = position.x() - kMargin;
  if (x < textRow.x() || x >= textRow.x() + textRow.naturalTextWidth()) return -1;
  return offsetOfPoint({line, textRow.xToCursor(x, QTextLine::CursorOnCharacter)});
}

// --- the links it stands on

std::vector<TranscriptLink> TranscriptView::linksAtCaretLine() {
  if (cursor_.line < shown_.firstOwn() || cursor_.line >= shown_.lineCount()) return {};
  const qsizetype lineStart = offsetOfPoint({cursor_.line, 0});
  std::vector<TranscriptLink> links = laidOut(cursor_.line).links;
  for (TranscriptLink& link : links) link.start += lineStart;
  return links;
}

std::optional<TranscriptLink> TranscriptView::linkAtCaret() {
  const qsizetype caret = caretOffset();
  // Just after an address is on it too: the caret stops there after Ctrl+Right
  // or End, and no other address can begin there.
  for (TranscriptLink& link : linksAtCaretLine())
    if (caret >= link.start && caret <= link.start + link.length) return std::move(link);
  return std::nullopt;
}

// --- moving it

// Where a key moves the caret from: a caret in an earlier line, or out of
// view (the reader scrolled away from it), starts at the top of what is shown.
TextPoint TranscriptView::caretStart() {
  const TextPoint firstOwn{shown_.firstOwn(), 0};
  if (!caretInView()) {
    const TextPoint top = pointAt(QPoint(0, kMargin));
    return std::max(top, firstOwn);
  }
  return std::max(cursor_, firstOwn);
}

bool TranscriptView::caretInView() {
  if (cursor_.line >= shown_.lineCount()) return false;
  rows_.growTo(shown_.lineCount());
  const qint64 row = firstRowOf(cursor_.line) + rowOfColumn(layoutOf(cursor_.line), cursor_.column);
  const qint64 top = verticalScrollBar()->value();
  return row >= top && row < top + visibleRows();
}

// `rows` rows down (up when negative) from `from`, at the x the caret keeps;
// it stops at the first and last rows of the transcript's own lines.
TextPoint TranscriptView::rowStep(TextPoint from, int rows) {
  const QTextLayout* layout = &layoutOf(from.line);
  int row = rowOfColumn(*layout, from.column);
  const qreal x =
      caretX_ ? *caretX_ : (layout->lineCount() > 0 ? layout->lineAt(row).cursorToX(int(from.column)) : 0.0);
  TextPoint at = from;
  for (; rows < 0; ++rows) {
    if (row > 0) {
      --row;
    } else if (at.line > shown_.firstOwn()) {
      layout = &layoutOf(--at.line);
      row = std::max(0, layout->lineCount() - 1);
    } else {
      break;
    }
  }
  for (; rows > 0; --rows) {
    if (row + 1 < layout->lineCount()) {
      ++row;
    } else if (at.line + 1 < shown_.lineCount()) {
      layout = &layoutOf(++at.line);
      row = 0;
    } else {
      break;
    }
  }
  if (at.line == from.line && row == rowOfColumn(*layout, from.column)) return from;
  at.column = layout->lineCount() > row ? layout->lineAt(row).xToCursor(x) : 0;
  return at;
}

bool TranscriptView::moveCaret(const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers = event.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  const bool control = modifiers == Qt::ControlModifier;
  if (modifiers != Qt::NoModifier && !control) return false;
  const int key = event.key();
  const bool vertical = !control && (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
                                     key == Qt::Key_PageDown);
  const TextPoint from = caretStart();
  TextPoint at = from;
  const QTextLayout& layout = layoutOf(at.line);
  if (vertical && !caretX_ && layout.lineCount() > 0) caretX_ = layout.lineAt(rowOfColumn(layout, at.column)).cursorToX(int(at.column));
  const int page = visibleRows();
  QScrollBar* bar = verticalScrollBar();
  if (control && key == Qt::Key_Home) {
    at = {shown_.firstOwn(), 0};
  } else if (control && key == Qt::Key_End) {
    at = endPoint();
  } else if (key == Qt::Key_Left) {
    // By a character, or with Ctrl by a word; a line break is one step.
    const QTextLayout::CursorMode mode = control ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
    if (at.column > 0)
      at.column = layout.previousCursorPosition(int(at.column), mode);
    else if (at.line > shown_.firstOwn())
      at = {at.line - 1, shown_.lineLength(at.line - 1)};
  } else if (key == Qt::Key_Right) {
    const QTextLayout::CursorMode mode = control ? QTextLayout::SkipWords : QTextLayout::SkipCharacters;
    if (at.column < shown_.lineLength(at.line))
      at.column = layout.nextCursorPosition(int(at.column), mode);
    else if (at.line + 1 < shown_.lineCount())
      at = {at.line + 1, 0};
  } else if (control) {
    return false;
  } else if (key == Qt::Key_Home || key == Qt::Key_End) {
    const int rowNumber = rowOfColumn(layout, at.column);
    if (layout.lineCount() > rowNumber) {
      const QTextLine row = layout.lineAt(rowNumber);
      const bool lastRow = rowNumber + 1 == layout.lineCount();
      // The end of a wrapped row is before the space it breaks at, so the
      // caret stays on that row.
      at.column = key == Qt::Key_Home ? row.textStart()
                                      : row.textStart() + row.textLength() - (lastRow || row.textLength() == 0 ? 0 : 1);
    }
  } else if (key == Qt::Key_Up || key == Qt::Key_Down) {
    at = rowStep(at, key == Qt::Key_Up ? -1 : 1);
  } else if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
    // The text scrolls a page, and the caret goes with it.
    const int step = key == Qt::Key_PageUp ? -page : page;
    bar->setValue(int(std::clamp<qint64>(qint64(bar->value()) + step, bar->minimum(), bar->maximum())));
    at = rowStep(at, step);
  } else {
    return false;
  }
  if (!vertical) caretX_.reset();
  const TextPoint anchor = anchor_, cursor = cursor_;
  if (!(event.modifiers() & Qt::ShiftModifier)) anchor_ = at;
  cursor_ = at;
  if (control && key == Qt::Key_End)
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
  else
    scrollToCaret();
  caretChanged(anchor, cursor);
  return true;
}

// The least scroll that shows the caret's row.
void TranscriptView::scrollToCaret() {
  const qint64 row = rowsOf(cursor_, 1).first;
  QScrollBar* bar = verticalScrollBar();
  const qint64 shown = visibleRows();
  qint64 target = bar->value();
  if (row < target) target = row;
  if (row >= target + shown) target = row - shown + 1;
  if (target != bar->value()) bar->setValue(int(std::clamp<qint64>(target, 0, bar->maximum())));
}

void TranscriptView::caretChanged(TextPoint anchor, TextPoint cursor) {
  viewport()->update();
  // The reader's copy of the text holds what the caret may have moved onto.
  tellArrivals();
  const qsizetype caret = offsetOfPoint(cursor_);
  const auto selected = selectedOffsets();
  const qsizetype oldCaret = offsetOfPoint(cursor);
  const auto oldSelected = std::pair(std::min(offsetOfPoint(anchor), oldCaret), std::max(offsetOfPoint(anchor), oldCaret));
  if (selected != oldSelected && (selected.first != selected.second || oldSelected.first != oldSelected.second)) {
    QAccessibleTextSelectionEvent event(this, int(selected.first), int(selected.second));
    event.setCursorPosition(int(caret));
    QAccessible::updateAccessibility(&event);
  }
  if (caret != oldCaret) {
    QAccessibleTextCursorEvent event(this, int(caret));
    QAccessible::updateAccessibility(&event);
  }
}

QRect TranscriptView::caretRect() const {
  if (cursor_.line >= shown_.lineCount() || rows_.lineCount() < shown_.lineCount()) return {};
  const auto found = layouts_.find(cursor_.line);
  // A line that is not laid out is not drawn either.
  if (found == layouts_.end()) return {};
  const QTextLayout& layout = found->second->layout;
  const int rowNumber = rowOfColumn(layout, cursor_.column);
  if (rowNumber >= layout.lineCount()) return {};
  const qint64 row = firstRowOf(cursor_.line) + rowNumber - verticalScrollBar()->value();
  if (row < 0 || row >= visibleRows()) return {};
  const qreal x = layout.lineAt(rowNumber).cursorToX(int(cursor_.column));
  const QPoint topLeft(kMargin + int(x), kMargin + int(row) * rowHeight_);
  return QRect(viewport()->mapTo(this, topLeft), QSize(1, rowHeight_));
}

QVariant TranscriptView::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (query == Qt::ImCursorRectangle) {
    const QRect caret = caretRect();
    if (caret.isValid()) return caret;
  }
  return QAbstractScrollArea::inputMethodQuery(query);
}

// A thin caret in the text's colour, as a read-only text box draws one, only
// while the view has the focus.
void TranscriptView::drawCaret(QPainter& painter, const QTextLayout& layout, qsizetype line, int y) const {
  if (!hasFocus() || shown_.isEarlier(line)) return;
  layout.drawCursor(&painter, QPointF(kMargin, y), int(std::min(cursor_.column, layout.text().size())), 1);
}

}  // namespace yarnek::qtui
