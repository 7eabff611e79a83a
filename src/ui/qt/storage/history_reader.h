#pragma once
// The thread that answers questions about the history (pages, searches) on
// a read-only connection of its own, so a question never waits behind the
// writer's commits and the GUI thread never waits on either.

#include "history/history_store.h"
#include "ui/qt/storage/store_settings.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

struct sqlite3;

namespace yarnek::storage {

class Connection;

class HistoryReader {
 public:
  // `fileGeneration` tells when the writer replaced the file (the reader's
  // connection would still read the old one).
  HistoryReader(QString folder, StoreSettings settings, std::function<std::uint64_t()> fileGeneration);
  ~HistoryReader();

  HistoryReader(const HistoryReader&) = delete;
  HistoryReader& operator=(const HistoryReader&) = delete;

  // `done` runs on the reader's thread.
  void pageBefore(const history::Conversation& conversation, std::int64_t beforeId, int limit,
                  std::function<void(history::HistoryPage)> done);
  // A newer search interrupts an older one; a search interrupted or
  // overtaken before it ran never calls `done`.
  void search(const history::HistoryQuery& query, std::function<void(QList<history::KeptLine>)> done);
  // Runs `question` on the reader's thread with its connection, empty while
  // there is no file; a question that returns false found the connection
  // failing, and the next one opens it again.
  using Question = std::function<bool(const Connection&)>;
  void ask(Question question);

 private:
  class Queries;
  using Task = std::function<void(Queries&)>;

  void push(Task task);
  void run();

  const QString folder_;
  const StoreSettings settings_;
  const std::function<std::uint64_t()> fileGeneration_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> queue_;
  bool stopping_ = false;
  std::atomic<std::uint64_t> latestSearch_{0};
  // The connection a search is running on, for interrupting it (under mutex_).
  sqlite3* searching_ = nullptr;

  std::thread thread_;
};

// The words of a query as an FTS5 expression: each word a quoted prefix, all
// of them required, so that nothing the user types is read as syntax.
QString wordsExpression(const QString& words);

}  // namespace yarnek::storage
