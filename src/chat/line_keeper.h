#pragma once
// Where every window's lines go to be kept: one for the whole client, so
// that whether history is kept, and where, is decided in one place. Until a
// store is given (it is opened only once the login window shows, so that
// the program starts as fast as it did without it), nothing is kept.

#include "chat/transcript_writers.h"
#include "history/history_settings.h"
#include "history/history_store.h"
#include "history/kept_line.h"
#include "ui/toolkit.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace yarnek {

class LineKeeper {
 public:
  explicit LineKeeper(ui::Toolkit& toolkit) : toolkit_(toolkit) {}

  // Lines are kept in `store` from now on; nullptr keeps none. What is
  // older than the settings keep goes now and once a day after.
  void setStore(history::HistoryStore* store);
  // What the user chose to keep (nullptr: everything, for ever); it outlives
  // the keeper or is unset first.
  void setSettings(const history::HistorySettings* settings);
  // Where lines are kept, nullptr while nowhere: also where earlier ones are read.
  history::HistoryStore* store() const { return store_; }

  // A line a window showed just now in `conversation`; returns at once.
  void keep(const history::Conversation& conversation, history::LineKind kind, const QString& nickname,
            bool ownLine, const QString& line);

 private:
  std::int64_t now() const;
  void forgetExpired();

  ui::Toolkit& toolkit_;
  history::HistoryStore* store_ = nullptr;
  const history::HistorySettings* settings_ = nullptr;
  std::unique_ptr<ui::Timer> daily_;  // made with the first store
};

// The lines of one window, kept in the conversation it names at the moment
// each is shown (a room window's room changes with every join).
class KeptWindowLines final : public ShownLines {
 public:
  // The window's conversation now, or nullptr while it shows none; asked at
  // every line, so it is the window's own, not a copy.
  using Where = std::function<const history::Conversation*()>;

  explicit KeptWindowLines(Where where) : where_(std::move(where)) {}
  void setKeeper(LineKeeper* keeper) { keeper_ = keeper; }

  void lineShown(history::LineKind kind, const QString& nickname, bool ownLine, const QString& line) override;

 private:
  Where where_;
  LineKeeper* keeper_ = nullptr;
};

}  // namespace yarnek
