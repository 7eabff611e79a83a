#include "ui/qt/transcript/transcript_boundaries.h"

#include "ui/qt/transcript/read_only_text_interface.h"

#include <algorithm>

namespace yarnek::qtui {
namespace {

QString askQt(const PlainTextInterface& window, TextSide side, int offset, QAccessible::TextBoundaryType boundary,
              int* startOffset, int* endOffset) {
  switch (side) {
    case TextSide::Before:
      return window.textBeforeOffset(offset, boundary, startOffset, endOffset);
    case TextSide::At:
      return window.textAtOffset(offset, boundary, startOffset, endOffset);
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
  // No character stands at the end, so no word or sentence either; Qt's rules
  // (6.4) would never return from that question.
  const bool wordOrSentence = boundary == QAccessible::WordBoundary || boundary == QAccessible::SentenceBoundary;
  if (side == TextSide::At && offset == length && wordOrSentence) return {};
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
    const QString found = askQt(window, side, int(offset - from), boundary, &start, &stop);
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
