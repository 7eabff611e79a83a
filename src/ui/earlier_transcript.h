#pragma once
// Lines kept from before a window opened, shown above its transcript only
// when the user asks for them, a page at a time: the transcript itself, and
// everything the logic writes and reads of it, never includes them.

#include "ui/controls.h"

#include <QString>

#include <chrono>
#include <functional>
#include <vector>

namespace yarnek::ui {

struct EarlierLine {
  // Where a look begins within the line; it lasts to the next or the end.
  struct Look {
    qsizetype from = 0;
    bool bold = false;
    Colour colour = Black;
  };
  std::chrono::system_clock::time_point written;
  QString text;  // as it was shown, without its line break
  std::vector<Look> looks;
};

class EarlierTranscript {
 public:
  virtual ~EarlierTranscript() = default;
  // Whether there are earlier lines to offer the user.
  virtual void setEarlierAvailable(bool available) = 0;
  // Runs when the user asks for the next page; asked again only after an answer.
  virtual void setEarlierRequestHandler(std::function<void()> handler) = 0;
  // The next page, oldest first, above what is shown; `moreAvailable`:
  // there are older lines still.
  virtual void showEarlier(const std::vector<EarlierLine>& page, bool moreAvailable) = 0;
};

}  // namespace yarnek::ui
