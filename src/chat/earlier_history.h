#pragma once
// The lines a window's room or conversation had before the window opened:
// offered above its transcript, which opens empty as always, and shown a
// page at a time when the user asks. Lines the window itself showed since it
// opened are kept too, and are already in its transcript, so they are left out.

#include "chat/line_keeper.h"
#include "history/kept_line.h"
#include "ui/earlier_transcript.h"
#include "ui/toolkit.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

namespace yarnek {

class EarlierHistory {
 public:
  explicit EarlierHistory(ui::Toolkit& toolkit) : toolkit_(toolkit) {}
  EarlierHistory(const EarlierHistory&) = delete;
  EarlierHistory& operator=(const EarlierHistory&) = delete;

  void setKeeper(LineKeeper* keeper) { keeper_ = keeper; }

  // The window opens (or starts afresh) in `conversation`: the first page is
  // fetched at once, and offered if there is one.
  void open(ui::EarlierTranscript& transcript, const history::Conversation& conversation);
  // The window closed or was emptied: answers still on their way go nowhere.
  void close();

 private:
  struct Opened;
  void fetch(const std::shared_ptr<Opened>& opened);
  void userAsked(const std::shared_ptr<Opened>& opened);

  ui::Toolkit& toolkit_;
  LineKeeper* keeper_ = nullptr;
  std::shared_ptr<Opened> opened_;
};

}  // namespace yarnek
