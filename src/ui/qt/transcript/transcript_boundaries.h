#pragma once
// The character, word, sentence, line or paragraph before, at or after an
// offset of a transcript, as a screen reader asks for it: the answer Qt's
// own rules give on the whole text, found by reading only the lines around
// the offset. Those rules never join text across a line break, so a few
// whole lines decide the answer; the lines read widen only while the answer
// reaches their edge (a run of blank lines before the next word, say).

#include "ui/qt/transcript/transcript_lines.h"

#include <QAccessible>
#include <QString>

namespace yarnek::qtui {

enum class TextSide { Before, At, After };

// As QAccessibleTextInterface::textBeforeOffset, textAtOffset and
// textAfterOffset answer on lines.text(); the found range goes to
// *startOffset and *endOffset (-1 for none). An offset outside the text
// finds nothing. Where Qt's rules never answer, the word or sentence at an
// offset is found as they would have found it had their walk ended: at the
// start of a text that begins with no word, the run that begins it; at the
// end, where no word starts, nothing.
QString textBeside(const TranscriptLines& lines, TextSide side, int offset, QAccessible::TextBoundaryType boundary,
                   int* startOffset, int* endOffset);

}  // namespace yarnek::qtui
