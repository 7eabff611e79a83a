#pragma once
// Tells the user, in plain words and once for each change, when the history
// stops being kept as it should and when it is kept again: in the room and
// conversation windows open at that moment, or, with none open, in a
// message box. None of it stops the chat.

#include "history/history_condition.h"
#include "ui/toolkit.h"

#include <QString>

#include <functional>
#include <optional>

namespace yarnek {

class HistoryNotices {
 public:
  // Writes the notice into every open window; false when none was open.
  using TellWindows = std::function<bool(const QString& notice)>;

  HistoryNotices(ui::Toolkit& toolkit, TellWindows tellWindows)
      : toolkit_(toolkit), tellWindows_(std::move(tellWindows)) {}

  void conditionChanged(history::HistoryCondition condition);

 private:
  ui::Toolkit& toolkit_;
  TellWindows tellWindows_;
  std::optional<history::HistoryCondition> last_;
};

}  // namespace yarnek
