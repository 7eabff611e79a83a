#pragma once
// Where every window's lines go to be kept: one for the whole client, so
// that whether history is kept, and where, is decided in one place. Until a
// store is given (it is opened only once the login window shows, so that
// the program starts as fast as it did without it), nothing is kept.

#include "chat/transcript_writers.h"
#include "history/history_store.h"
#include "history/kept_line.h"
#include "ui/toolkit.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace yarnek {

class LineKeeper {
 public:
  explicit LineKeeper(ui::Toolkit& toolkit) : toolkit_(toolkit) {}

  // Lines are kept in `store` from now on; nullptr keeps none.
  void setStore(history::HistoryStore* store) { store_ = store; }
  // Where lines are kept, nullptr while nowhere: also where earlier ones are read.
  history::HistoryStore* store() const { return store_; }

  // A line a window showed just now in `conversation`; returns at once.
  void keep(const history::Conversation& conversation, history::LineKind kind, const QString& nickname,
            bool ownLine, const QString& line);

 private:
  ui::Toolkit& toolkit_;
  history::HistoryStore* store_ = nullptr;
};

// The lines of one window, kept in the conversation it names at the moment
// each is shown (a room window's room changes with every join).
class KeptWindowLines final : public ShownLines {
 public:
  // The window's conversation now, or nothing while it shows none.
  using Where = std::function<std::optional<history::Conversation>()>;

  explicit KeptWindowLines(Where where) : where_(std::move(where)) {}
  void setKeeper(LineKeeper* keeper) { keeper_ = keeper; }

  void lineShown(history::LineKind kind, const QString& nickname, bool ownLine, const QString& line) override;

 private:
  Where where_;
  LineKeeper* keeper_ = nullptr;
};

}  // namespace yarnek
