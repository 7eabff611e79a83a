#pragma once
// What leaves a transcript as text: a selected stretch for the clipboard, as
// plain text and as HTML that keeps bold and colours (the text escaped, so
// nothing in it is ever read as markup).

#include "ui/qt/transcript/shown_lines.h"

#include <QString>

namespace yarnek::qtui {

// From `from` up to `to` (from <= to), line breaks as LF.
QString plainTextBetween(const ShownLines& lines, TextPoint from, TextPoint to);
// The same stretch as an HTML fragment: one span per run, a <br> per break.
QString htmlBetween(const ShownLines& lines, TextPoint from, TextPoint to);

}  // namespace yarnek::qtui
