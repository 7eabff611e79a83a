#pragma once
// Where the single-instance windows send their events, and whether any
// event may reach the logic at all: once the program ends, none does.

#include "ui/toolkit.h"

namespace yarnek::qtui {

struct EventGate {
  ui::EventSinks sinks;
  bool programEnded = false;
};

}  // namespace yarnek::qtui
