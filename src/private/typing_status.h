#pragma once
// "… is typing a message..." in a conversation window's status bar, for as
// long as it is likely to be true. The peer's client says only that typing
// began, once a message, and nothing when the text is erased, the window
// closed or the connection lost; so the notice goes by itself after
// kShownFor without the peer's message, or at once when the connection is
// lost, and the bar shows again what it showed before it.

#include "ui/controls.h"
#include "ui/toolkit.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace yarnek {

class TypingStatus {
 public:
  static constexpr std::chrono::seconds kShownFor{30};

  // `bar` is the window's status bar, or nullptr once the window is closed.
  TypingStatus(ui::Toolkit& toolkit, std::function<ui::StatusBar*()> bar);

  // Shows `text` in the bar's panel for kShownFor from now.
  void show(const QString& text);
  // The panel is about to show something else (the peer's message came):
  // there is nothing to go back to.
  void replaced();
  // The notice goes now, and the panel shows what it showed before it.
  void withdraw();

 private:
  ui::Toolkit& toolkit_;
  std::function<ui::StatusBar*()> bar_;
  std::unique_ptr<ui::Timer> timer_;  // made with the first notice: most conversations never need it
  QString shown_;
  std::optional<QString> before_;  // what the panel showed before the notice, while it shows
};

}  // namespace yarnek
