// The history store on SQLite's own C API rather than Qt SQL's SQLite driver.
// The store needs what the driver hides: a connection bound to one thread of
// ours (the writer's) with a second read-only one beside it, its own busy
// timeout and WAL checkpoints, the extended result codes that tell a damaged
// file from a full disk from another copy's lock (the driver flattens them
// into QSqlError text), sqlite3_interrupt to cancel a search a newer query
// has overtaken, and FTS5's MATCH with the library's own tokenizer. It is also
// one small library (Debian's libsqlite3) instead of Qt SQL and a plugin
// loaded at run time.

#include "ui/qt/storage/sqlite_history_store.h"

#include "ui/qt/storage/history_questions.h"
#include "ui/qt/storage/history_reader.h"
#include "ui/qt/storage/history_writer.h"

#include <QMetaObject>

#include <chrono>
#include <utility>

namespace yarnek::storage {

using history::HistoryCondition;

namespace {

// How long a line may wait in the block being filled before the writer has
// it; with the writer's commit interval, well inside the second after which
// a killed program must have kept it.
constexpr std::chrono::milliseconds kHandOverDelay{20};

}  // namespace

SqliteHistoryStore::SqliteHistoryStore(const QString& folder, StoreSettings settings)
    : home_(std::make_unique<QObject>()) {
  // A few hundred bytes at most, and most often no file: read here, so that
  // what they delete is left out of answers from the first question on.
  std::vector<HistoryDeletion> leftWaiting = loadWaitingDeletions(folder);
  for (const HistoryDeletion& deletion : leftWaiting) pendingErasures_.given(deletion);
  writer_ = std::make_unique<HistoryWriter>(folder, settings, std::move(leftWaiting), [this](HistoryCondition condition) {
    deliver([this, condition] {
      if (listener_) listener_(condition);
    });
  });
  HistoryWriter* writer = writer_.get();
  reader_ = std::make_unique<HistoryReader>(folder, settings, [writer] { return writer->fileGeneration(); });
  handOverTimer_.setSingleShot(true);
  handOverTimer_.setInterval(kHandOverDelay);
  QObject::connect(&handOverTimer_, &QTimer::timeout, home_.get(), [this] { handOver(); });
}

SqliteHistoryStore::~SqliteHistoryStore() {
  handOver();
  // The threads end before home_, so none of them posts to it as it goes.
  reader_.reset();
  writer_.reset();
}

void SqliteHistoryStore::deliver(std::function<void()> call) {
  QMetaObject::invokeMethod(home_.get(), std::move(call), Qt::QueuedConnection);
}

std::uint64_t SqliteHistoryStore::erasuresCommitted() {
  const std::uint64_t committed = writer_->erasuresCommitted();
  pendingErasures_.committed(committed);
  return committed;
}

template <class Found>
void SqliteHistoryStore::leaveOutDeleted(Found& found, std::uint64_t committedThen) {
  erasuresCommitted();
  pendingErasures_.filter(found, committedThen);
}

void SqliteHistoryStore::append(const history::KeptLineRef& line) {
  if (open_.lines() > 0 && (open_.full() || !(line.conversation == openConversation_))) handOver();
  if (open_.lines() == 0) {
    openConversation_ = line.conversation;
    if (!handOverTimer_.isActive()) handOverTimer_.start();
  }
  open_.append(line);
}

void SqliteHistoryStore::handOver() {
  if (open_.lines() == 0) return;
  writer_->append(openConversation_, std::exchange(open_, BlockBuilder()));
}

void SqliteHistoryStore::pageBefore(const history::Conversation& conversation, std::int64_t beforeId, int limit,
                                    std::function<void(history::HistoryPage)> done) {
  const std::uint64_t committed = erasuresCommitted();
  reader_->pageBefore(conversation, beforeId, limit,
                      [this, committed, done = std::move(done)](history::HistoryPage page) mutable {
                        deliver([this, committed, done = std::move(done), page = std::move(page)]() mutable {
                          leaveOutDeleted(page.lines, committed);
                          done(std::move(page));
                        });
                      });
}

void SqliteHistoryStore::search(const history::HistoryQuery& query, std::function<void(QList<history::KeptLine>)> done) {
  const std::uint64_t committed = erasuresCommitted();
  reader_->search(query, [this, committed, done = std::move(done)](QList<history::KeptLine> lines) mutable {
    deliver([this, committed, done = std::move(done), lines = std::move(lines)]() mutable {
      leaveOutDeleted(lines, committed);
      done(std::move(lines));
    });
  });
}

void SqliteHistoryStore::pageAfter(const history::Conversation& conversation, std::int64_t afterId, int limit,
                                   std::function<void(history::HistoryPage)> done) {
  const std::uint64_t committed = erasuresCommitted();
  reader_->ask([this, committed, conversation, afterId, limit, done = std::move(done)](const Connection& db) mutable {
    history::HistoryPage page;
    const bool ok = readPageAfter(db, conversation, afterId, limit, page);
    deliver([this, committed, done = std::move(done), page = std::move(page)]() mutable {
      leaveOutDeleted(page.lines, committed);
      done(std::move(page));
    });
    return ok;
  });
}

void SqliteHistoryStore::conversations(std::function<void(QList<history::Conversation>)> done) {
  const std::uint64_t committed = erasuresCommitted();
  reader_->ask([this, committed, done = std::move(done)](const Connection& db) mutable {
    QList<history::Conversation> found;
    const bool ok = readConversations(db, found);
    deliver([this, committed, done = std::move(done), found = std::move(found)]() mutable {
      leaveOutDeleted(found, committed);
      done(std::move(found));
    });
    return ok;
  });
}

void SqliteHistoryStore::forget(const history::Conversation& conversation) {
  erase({HistoryDeletion::Kind::Conversation, conversation});
}

void SqliteHistoryStore::forgetAll() { erase({HistoryDeletion::Kind::Everything}); }

void SqliteHistoryStore::forgetShownBefore(std::int64_t shownAt) {
  erase({HistoryDeletion::Kind::ShownBefore, {}, shownAt});
}

void SqliteHistoryStore::erase(const HistoryDeletion& deletion) {
  handOver();  // the lines shown before it go with it
  pendingErasures_.given(deletion);
  writer_->erase(deletion);
}

void SqliteHistoryStore::setConditionListener(std::function<void(HistoryCondition)> listener) {
  listener_ = std::move(listener);
}

}  // namespace yarnek::storage
