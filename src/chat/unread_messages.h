#pragma once
// What is still unread, for the launcher's count: private messages and room
// lines naming the user that arrived while their window was not the one the
// user works in. Each window's share goes as the user comes to it, or when
// the user leaves it (it closes, or hides with the room the user left): no
// window is left to clear it then. The launcher is told only when the total
// changes.

#include "ui/toolkit.h"

#include <map>

namespace yarnek {

class UnreadMessages final : public ui::WindowActivationEvents {
 public:
  explicit UnreadMessages(ui::Toolkit& toolkit) : toolkit_(toolkit) {}

  // A message for the user arrived in `window`, which the user is not looking at.
  void arrived(const ui::Window& window);
  // The window closed, or hid as the user left what it showed.
  void windowLeft(const ui::Window& window);
  void windowActivated(const ui::Window& window) override;

  int count() const { return shown_; }

 private:
  void publish();

  ui::Toolkit& toolkit_;
  std::map<const ui::Window*, int> unread_;
  int shown_ = 0;
};

}  // namespace yarnek
