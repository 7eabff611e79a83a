#pragma once
// The one thread that writes the history file. The GUI thread packs lines
// into blocks (line_block.h) and hands each over whole; the
// thread commits what has come in small transactions, writes the words
// index once the history is quiet,
// and while it cannot write (locked, full, unwritable) it keeps the lines and
// tries again, so that nothing shown is lost to a passing fault.

#include "history/history_condition.h"
#include "history/kept_line.h"
#include "ui/qt/storage/history_deletion.h"
#include "ui/qt/storage/line_block.h"
#include "ui/qt/storage/store_settings.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace yarnek::storage {

class Connection;

class HistoryWriter {
 public:
  // `report` runs on the writer's thread, once for each change of condition.
  // `leftWaiting`, the deletions an earlier run could not commit
  // (history_deletion.h), go before anything this run gives.
  HistoryWriter(QString folder, StoreSettings settings, std::vector<HistoryDeletion> leftWaiting,
                std::function<void(history::HistoryCondition)> report);
  // Writes what is waiting, unless a fault still holds after one more try.
  ~HistoryWriter();

  HistoryWriter(const HistoryWriter&) = delete;
  HistoryWriter& operator=(const HistoryWriter&) = delete;

  // A block of the conversation's lines (one at least), in the order given.
  void append(history::Conversation conversation, BlockBuilder block);
  // Carries out the deletion in its turn among the lines, inside a
  // transaction, and overwrites what it freed (history_erasure.h).
  void erase(const HistoryDeletion& deletion);

  // Rises each time the file is replaced by a new one, so readers open it again.
  std::uint64_t fileGeneration() const { return fileGeneration_.load(); }
  // How many of the deletions given are in the file (or were dealt with as
  // a file this program may not write allows), in the order given, those
  // left waiting first.
  std::uint64_t erasuresCommitted() const { return erasuresCommitted_.load(); }

 private:
  // A run of lines of one conversation, or a deletion.
  struct Run {
    history::Conversation conversation;
    BlockBuilder block;
    std::optional<HistoryDeletion> deletion;  // set instead of lines
    bool takesLines() const { return !deletion; }
  };
  class Batch;

  static std::deque<Run> makeDeletionRuns(const std::vector<HistoryDeletion>& deletions);
  void push(Run run);
  void dropOldest();
  void run();
  void report(history::HistoryCondition condition);
  // Keeps the deletions of `batch` and of the queue, none of them committed,
  // as the ones that wait, or lets the file go when none is left. Called
  // with `lock` held; the file is written without it.
  void keepWaitingDeletions(const std::deque<Run>& batch, std::unique_lock<std::mutex>& lock);

  const QString folder_;
  const StoreSettings settings_;
  const std::function<void(history::HistoryCondition)> reportCondition_;
  std::atomic<std::uint64_t> fileGeneration_{0};
  std::atomic<std::uint64_t> erasuresCommitted_{0};

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Run> queue_;
  std::size_t waitingLines_ = 0;
  std::size_t waitingBytes_ = 0;
  bool stopping_ = false;
  bool deletionsWaitInFile_ = false;  // the writer's own thread only

  std::thread thread_;  // last: starts once everything above is ready
};

}  // namespace yarnek::storage
