#pragma once
// A transcript's text as runs of equal bold flag and colour, read from the
// transcript view's stored lines: how tests see the looks the writers gave.

#include "ui/qt/transcript/transcript_lines.h"

#include <QString>

#include <vector>

namespace yarnek::qtui {

struct StyledRun {
  QString text;
  bool bold = false;
  ui::Colour colour = ui::Black;
  bool operator==(const StyledRun&) const = default;
};

// In order, adjacent runs always differing in look; the texts joined are
// exactly the transcript's text, each line break (CR LF) counted with the
// run before it.
std::vector<StyledRun> styledRunsOf(const TranscriptLines& lines);

}  // namespace yarnek::qtui
