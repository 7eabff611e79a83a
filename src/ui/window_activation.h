#pragma once
// The user coming to one of the program's windows: the desktop made it the
// active window, by the user's click or key; and the user asking for one of
// them from outside the program.

#include "ui/controls.h"

namespace yarnek::ui {

class WindowActivationEvents {
 public:
  virtual ~WindowActivationEvents() = default;
  virtual void windowActivated(const Window& window) = 0;
};

// The user clicked the desktop's notification about a window. The
// notification may be older than what the window shows now (the user left
// the room since), so the window does not come forward by itself: the logic
// brings it forward (Window::bringForward) if it still holds it open.
class WindowRequestEvents {
 public:
  virtual ~WindowRequestEvents() = default;
  virtual void windowRequested(const Window& window) = 0;
};

}  // namespace yarnek::ui
