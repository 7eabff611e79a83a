#pragma once
// The history kept in an SQLite file in the user's data folder: the store the
// logic talks to (history/history_store.h), on a writer thread and a reader
// thread of its own.

#include "history/history_store.h"
#include "ui/qt/storage/line_block.h"
#include "ui/qt/storage/pending_erasures.h"
#include "ui/qt/storage/store_settings.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace yarnek::storage {

class HistoryReader;
class HistoryWriter;

class SqliteHistoryStore final : public history::HistoryStore {
 public:
  // Opens (or makes) the file in `folder` on the writer's thread: the
  // constructor itself never touches the disk. Answers and conditions come
  // on the thread that makes the store.
  explicit SqliteHistoryStore(const QString& folder, StoreSettings settings = {});
  // Writes what is waiting first.
  ~SqliteHistoryStore() override;

  using history::HistoryStore::append;
  void append(const history::KeptLineRef& line) override;
  void pageBefore(const history::Conversation& conversation, std::int64_t beforeId, int limit,
                  std::function<void(history::HistoryPage)> done) override;
  void search(const history::HistoryQuery& query, std::function<void(QList<history::KeptLine>)> done) override;
  void pageAfter(const history::Conversation& conversation, std::int64_t afterId, int limit,
                 std::function<void(history::HistoryPage)> done) override;
  void conversations(std::function<void(QList<history::Conversation>)> done) override;
  void forget(const history::Conversation& conversation) override;
  void forgetAll() override;
  void forgetShownBefore(std::int64_t shownAt) override;
  void setConditionListener(std::function<void(history::HistoryCondition)> listener) override;

 private:
  void deliver(std::function<void()> call);
  // Gives the writer the block being filled, if it has lines.
  void handOver();
  void erase(const HistoryDeletion& deletion);
  // What the writer had committed of the deletions when a question was asked,
  // and the answer made to leave out what the others delete.
  std::uint64_t erasuresCommitted();
  // Lines or conversations.
  template <class Found>
  void leaveOutDeleted(Found& found, std::uint64_t committedThen);

  // The answers' way back to this thread: calls queued on it are dropped with
  // it. Made first and gone last, after both threads have ended.
  std::unique_ptr<QObject> home_;
  std::function<void(history::HistoryCondition)> listener_;
  PendingErasures pendingErasures_;
  std::unique_ptr<HistoryWriter> writer_;
  std::unique_ptr<HistoryReader> reader_;
  // The block lines are packed into on this thread, without a lock, and
  // handed over when full, when another conversation's line comes, before
  // an order to forget, and at the latest kHandOverDelay after its first line.
  history::Conversation openConversation_;
  BlockBuilder open_;
  QTimer handOverTimer_;
};

}  // namespace yarnek::storage
