#include "chat/unread_messages.h"

namespace yarnek {

void UnreadMessages::arrived(const ui::Window& window) {
  ++unread_[&window];
  publish();
}

void UnreadMessages::windowLeft(const ui::Window& window) {
  if (unread_.erase(&window) > 0) publish();
}

void UnreadMessages::windowActivated(const ui::Window& window) {
  if (unread_.erase(&window) > 0) publish();
}

void UnreadMessages::publish() {
  int total = 0;
  for (const auto& [window, count] : unread_) total += count;
  if (total == shown_) return;
  shown_ = total;
  toolkit_.showUnreadCount(total);
}

}  // namespace yarnek
