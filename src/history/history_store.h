#pragma once
// What the logic asks of the store that keeps the history. Appending never
// waits on the disk; every question is answered later, on the thread that
// made the store, through its event loop, and never after the store is gone.

#include "history/history_condition.h"
#include "history/kept_line.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <limits>

namespace yarnek::history {

// Lines oldest first, and whether the conversation has any before them.
struct HistoryPage {
  QList<KeptLine> lines;
  bool hasEarlier = false;
};

// Words and word beginnings, in any letter case, across every conversation.
struct HistoryQuery {
  QString words;
  int limit = 50;
};

// Before this id is before every line: the newest page.
inline constexpr std::int64_t kNewest = std::numeric_limits<std::int64_t>::max();

class HistoryStore {
 public:
  virtual ~HistoryStore() = default;

  // Queues the line for the disk and returns.
  virtual void append(KeptLine line) = 0;

  // Up to `limit` lines of `conversation` whose id is below `beforeId`.
  virtual void pageBefore(const Conversation& conversation, std::int64_t beforeId, int limit,
                          std::function<void(HistoryPage)> done) = 0;

  // Matching lines, newest first. A newer search cancels an older one still
  // running: the older one's `done` is never called.
  virtual void search(const HistoryQuery& query, std::function<void(QList<KeptLine>)> done) = 0;

  // Removes every line of the conversation, overwriting them on disk.
  virtual void forget(const Conversation& conversation) = 0;

  // Called with each change of condition (once, not again while it holds),
  // starting with the first the store reaches after opening its file.
  virtual void setConditionListener(std::function<void(HistoryCondition)> listener) = 0;
};

}  // namespace yarnek::history
