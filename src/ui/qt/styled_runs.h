#pragma once
// What a reader sees in a rich-text box: its text as runs of equal bold flag
// and colour. Tests, screen readers and automation read transcripts through
// this, whatever widget draws them.

#include "ui/controls.h"

#include <QString>

#include <vector>

namespace yarnek::qtui {

struct StyledRun {
  QString text;
  bool bold = false;
  ui::Colour colour = ui::Black;
  bool operator==(const StyledRun&) const = default;
};

class StyledRunReader {
 public:
  virtual ~StyledRunReader() = default;
  // In order, adjacent runs always differing in look; the texts joined are
  // exactly text(), line breaks (CR LF) counted with the run before them.
  virtual std::vector<StyledRun> styledRuns() const = 0;
};

}  // namespace yarnek::qtui
