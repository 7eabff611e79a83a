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
#include <optional>

namespace yarnek::history {

// Lines oldest first, and whether the conversation has any before them (a
// page before a line) or after them (a page after one).
struct HistoryPage {
  QList<KeptLine> lines;
  bool hasEarlier = false;
  bool hasLater = false;
};

// Words and word beginnings, in any letter case, across every conversation
// unless narrowed to one, to one nickname (any letter case) or to the lines
// shown in [shownFrom, shownBefore).
struct HistoryQuery {
  QString words;
  int limit = 50;
  std::optional<Conversation> conversation{};
  QString nickname{};
  std::int64_t shownFrom = std::numeric_limits<std::int64_t>::min();
  std::int64_t shownBefore = std::numeric_limits<std::int64_t>::max();
};

// Before this id is before every line: the newest page.
inline constexpr std::int64_t kNewest = std::numeric_limits<std::int64_t>::max();

class HistoryStore {
 public:
  virtual ~HistoryStore() = default;

  // Queues the line for the disk and returns.
  virtual void append(const KeptLineRef& line) = 0;
  void append(const KeptLine& line) { append(KeptLineRef::of(line)); }

  // Up to `limit` lines of `conversation` whose id is below `beforeId`.
  virtual void pageBefore(const Conversation& conversation, std::int64_t beforeId, int limit,
                          std::function<void(HistoryPage)> done) = 0;

  // Up to `limit` lines of `conversation` whose id is above `afterId`; 0 is
  // before every line, so a conversation reads forward from its start.
  virtual void pageAfter(const Conversation& conversation, std::int64_t afterId, int limit,
                         std::function<void(HistoryPage)> done) = 0;

  // Every conversation that has lines kept, in no particular order.
  virtual void conversations(std::function<void(QList<Conversation>)> done) = 0;

  // Matching lines, newest first. A newer search cancels an older one still
  // running: the older one's `done` is never called.
  virtual void search(const HistoryQuery& query, std::function<void(QList<KeptLine>)> done) = 0;

  // Removes every line of the conversation, overwriting them on disk.
  virtual void forget(const Conversation& conversation) = 0;
  // Removes every line of every conversation, overwriting them on disk.
  virtual void forgetAll() = 0;
  // Removes every line shown before `shownAt` (ms since the epoch), overwriting them on disk.
  virtual void forgetShownBefore(std::int64_t shownAt) = 0;
  // Lines are appended and forgotten in the order they were given: a line
  // appended before a forgetting that covers it goes with the rest.

  // Called with each change of condition (once, not again while it holds),
  // starting with the first the store reaches after opening its file.
  virtual void setConditionListener(std::function<void(HistoryCondition)> listener) = 0;
};

}  // namespace yarnek::history
