#include "ui/qt/transcript/transcript_boundaries.h"

#include "ui/qt/transcript/read_only_text_interface.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace yarnek::qtui {
namespace {

constexpr QTextBoundaryFinder::BoundaryReasons kItemEdge =
    QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem;

// The word or sentence at an offset, found as Qt's rules find it: back to
// the nearest edge of an item, then on to the next. Qt's own walk (6.4)
// never ends in two places, and a transcript meets both. It steps back from
// the very start even when no word begins there (a blank line, a space),
// which leaves its finder lost before the text; a lost finder answers -1 to
// every step on, and the walk on takes -1 for "not at the end yet". And from
// the very end, where a word or a sentence ends, it steps on with the same
// result. Here the walk back stops at the start, so the item at offset 0 is
// the run of spaces or breaks that begins the text, as Qt gives it for any
// other offset of that run; and the walk on stops at the end, where no item
// starts, as no character does.
QString itemAt(const QString& text, int offset, QTextBoundaryFinder::BoundaryType type, int* startOffset,
               int* endOffset) {
  *startOffset = *endOffset = -1;
  if (offset < 0 || offset > text.size()) return {};
  QTextBoundaryFinder finder(type, text);
  finder.setPosition(offset);
  while (finder.position() > 0 && !(finder.boundaryReasons() & kItemEdge)) finder.toPreviousBoundary();
  const qsizetype start = finder.position();
  while (finder.position() < text.size()) {
    finder.toNextBoundary();
    if (finder.boundaryReasons() & kItemEdge) break;
  }
  if (finder.position() == start) return {};
  *startOffset = int(start);
  *endOffset = int(finder.position());
  return text.mid(start, finder.position() - start);
}

QString askRules(const PlainTextInterface& window, TextSide side, int offset, QAccessible::TextBoundaryType boundary,
                 int* startOffset, int* endOffset) {
  switch (side) {
    case TextSide::Before:
      return window.textBeforeOffset(offset, boundary, startOffset, endOffset);
    case TextSide::At:
      if (boundary != QAccessible::WordBoundary && boundary != QAccessible::SentenceBoundary)
        return window.textAtOffset(offset, boundary, startOffset, endOffset);
      return itemAt(window.text(0, window.characterCount()), offset,
                    boundary == QAccessible::WordBoundary ? QTextBoundaryFinder::Word : QTextBoundaryFinder::Sentence,
                    startOffset, endOffset);
    case TextSide::After:
      return window.textAfterOffset(offset, boundary, startOffset, endOffset);
  }
  return {};
}

}  // namespace

QString textBeside(const TranscriptLines& lines, TextSide side, int offset, QAccessible::TextBoundaryType boundary,
                   int* startOffset, int* endOffset) {
  *startOffset = *endOffset = -1;
  const qsizetype length = lines.textLength();
  if (offset == -1) offset = int(length);  // Qt's rules read -1 as the end of the text
  if (offset < 0 || offset > length) return {};
  const qsizetype last = lines.lineCount() - 1;
  const qsizetype line = lines.lineAt(offset);
  // The line of the offset and one on each side: a line before or after
  // needs no more. The whole text when no boundary is asked for.
  qsizetype first = boundary == QAccessible::NoBoundary ? 0 : std::max<qsizetype>(line - 1, 0);
  qsizetype end = boundary == QAccessible::NoBoundary ? last : std::min(line + 1, last);
  for (;;) {
    const qsizetype from = lines.lineStart(first);
    const qsizetype to = end == last ? length : lines.lineStart(end + 1);
    const PlainTextInterface window(lines.textBetween(from, to));
    int start = -1;
    int stop = -1;
    const QString found = askRules(window, side, int(offset - from), boundary, &start, &stop);
    // An answer that ends at an edge of the lines read, or none where the
    // rules looked past an edge, may go on in the lines beyond it.
    const bool none = start < 0;
    const bool widenBack = first > 0 && (none ? side == TextSide::Before : start == 0);
    const bool widenOn = end < last && (none ? side == TextSide::After : stop == window.characterCount());
    if (!widenBack && !widenOn) {
      *startOffset = start < 0 ? start : int(from + start);
      *endOffset = stop < 0 ? stop : int(from + stop);
      return found;
    }
    const qsizetype span = end - first + 1;
    if (widenBack) first = std::max<qsizetype>(first - span, 0);
    if (widenOn) end = std::min(end + span, last);
  }
}

}  // namespace yarnek::qtui
