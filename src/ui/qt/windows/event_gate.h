#pragma once
// Where the single-instance windows send their events, and whether any
// event may reach the logic at all: once the program ends, none does.

#include "ui/toolkit.h"

#include <functional>

namespace yarnek::qtui {

struct EventGate {
  ui::EventSinks sinks;
  bool programEnded = false;
  // Brings up the History window, which none of the windows owns (the
  // room window's menu and Ctrl+Shift+F in the room and conversation windows).
  std::function<void()> openHistory;
};

}  // namespace yarnek::qtui
