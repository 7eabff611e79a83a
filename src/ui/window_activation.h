#pragma once
// The user coming to one of the program's windows: the desktop made it the
// active window, by the user's click, key or a notification's click.

#include "ui/controls.h"

namespace yarnek::ui {

class WindowActivationEvents {
 public:
  virtual ~WindowActivationEvents() = default;
  virtual void windowActivated(const Window& window) = 0;
};

}  // namespace yarnek::ui
