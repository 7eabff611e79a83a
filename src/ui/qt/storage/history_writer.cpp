#include "ui/qt/storage/history_writer.h"

#include "ui/qt/storage/block_table.h"
#include "ui/qt/storage/history_erasure.h"
#include "ui/qt/storage/history_file.h"
#include "ui/qt/storage/sqlite_connection.h"

#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <optional>

namespace yarnek::storage {

using history::HistoryCondition;

namespace {

// Past this much waiting, the writer starts without waiting for its next
// commit time, so a flood is held in memory only a little at a time.
constexpr std::size_t kWakeBytes = 256 * 1024;
// Blocks the words index takes in one transaction (tens of milliseconds'
// work), between which new lines go first. Fewer would leave it many small
// segments to merge.
constexpr int kIndexBlocks = 256;
// Conversation ids kept at hand; past it the cache starts again, so memory
// stays bounded however many conversations the history holds.
constexpr qsizetype kMaxCachedConversations = 1024;

QString conversationKey(const history::Conversation& conversation) {
  return conversation.server + QChar(0x1f) + QChar(u'0' + static_cast<int>(conversation.kind)) + conversation.name;
}

}  // namespace

// The open file and its prepared statements, alive from a successful open
// until a fault closes the file.
class HistoryWriter::Batch {
 public:
  explicit Batch(Connection db) : db_(std::move(db)) {}
  const Connection& db() const { return db_; }

  // Prepares the statements; the SQLite result code.
  int prepare() {
    int rc = blocks_.prepare(db_);
    if (rc == SQLITE_OK) {
      insertConversation_ = db_.prepare(
          "INSERT INTO conversation (server, kind, name) VALUES (?, ?, ?) ON CONFLICT DO NOTHING", rc);
    }
    if (rc == SQLITE_OK) {
      findConversation_ = db_.prepare("SELECT id FROM conversation WHERE server = ? AND kind = ? AND name = ?", rc);
    }
    // The next line's id: after the newest block, and after every id the
    // words index has passed (its newest blocks may have been forgotten).
    if (rc == SQLITE_OK) {
      nextId_ = db_.prepare(
          "SELECT max(coalesce((SELECT id + count FROM block ORDER BY id DESC LIMIT 1), 1),"
          " (SELECT through FROM words_done))",
          rc);
    }
    // Reading the newest block and the index's mark reaches pages past the
    // first, so damage there shows at opening rather than at the first write.
    if (rc == SQLITE_OK) {
      rc = nextId_.step();
      nextId_.reset();
      rc = rc == SQLITE_ROW ? SQLITE_OK : rc;
    }
    return rc;
  }

  // Writes the runs in one transaction; the SQLite result code.
  int write(const std::deque<Run>& runs) {
    int rc = db_.exec("BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return rc;
    // Read inside the transaction: another copy may have written since.
    std::int64_t next = 0;
    rc = nextId_.step();
    if (rc == SQLITE_ROW) next = nextId_.columnInt(0);
    nextId_.reset();
    rc = rc == SQLITE_ROW ? SQLITE_OK : rc;
    bool forgot = false;
    for (const Run& run : runs) {
      if (rc != SQLITE_OK) break;
      if (run.deletion) {
        rc = erase(*run.deletion);
        forgot = true;
      } else if (run.block.lines() > 0) {
        rc = insert(run, next);
        next += run.block.lines();
      }
    }
    // Rewriting the words index drops what a deletion only marked as gone.
    if (rc == SQLITE_OK && forgot) rc = db_.exec("INSERT INTO block_words (block_words) VALUES ('optimize')");
    if (rc == SQLITE_OK) rc = db_.exec("COMMIT");
    if (rc != SQLITE_OK) {
      db_.exec("ROLLBACK");
      ids_.clear();  // ids made in the undone transaction are gone
      return rc;
    }
    // The log still holds the pages as they were before the deletion.
    if (forgot) db_.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    return SQLITE_OK;
  }

  // Adds the oldest blocks the words index lacks to it, a few in one
  // transaction; `more` tells whether any are left. The SQLite result code.
  int index(bool& more) {
    more = false;
    int rc = db_.exec("BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return rc;
    Statement blocks = db_.prepare(
        "SELECT id, conversation, lines FROM block WHERE id >= (SELECT through FROM words_done) ORDER BY id LIMIT ?",
        rc);
    std::int64_t through = -1;
    int taken = 0;
    if (rc == SQLITE_OK) {
      blocks.bind(1, std::int64_t{kIndexBlocks + 1});
      while (rc == SQLITE_OK && (rc = blocks.step()) == SQLITE_ROW) {
        if (++taken > kIndexBlocks) {
          more = true;
          rc = SQLITE_DONE;
          break;
        }
        through = blocks.columnInt(0) + 1;
        rc = blocks_.index(blocks.columnInt(0), blocks.columnInt(1), blocks.columnBlob(2));
      }
      rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
    }
    if (rc == SQLITE_OK && through >= 0) {
      Statement done = db_.prepare("UPDATE words_done SET through = ?", rc);
      if (rc == SQLITE_OK) {
        done.bind(1, through);
        rc = done.step();
        rc = rc == SQLITE_DONE ? SQLITE_OK : rc;
      }
    }
    blocks = Statement();
    if (rc == SQLITE_OK) rc = db_.exec("COMMIT");
    if (rc != SQLITE_OK) db_.exec("ROLLBACK");
    return rc;
  }

 private:
  int insert(const Run& run, std::int64_t id) {
    std::int64_t conversation = 0;
    if (const int rc = conversationId(run.conversation, true, conversation); rc != SQLITE_OK) return rc;
    return blocks_.insert(id, conversation, run.block);
  }

  int erase(const HistoryDeletion& deletion) {
    switch (deletion.kind) {
      case HistoryDeletion::Kind::Conversation:
        return forget(deletion.conversation);
      case HistoryDeletion::Kind::Everything:
        // These take conversations too: lines after them make theirs again.
        ids_.clear();
        return eraseEverything(db_);
      case HistoryDeletion::Kind::ShownBefore:
        ids_.clear();
        return eraseShownBefore(db_, deletion.shownBefore);
    }
    return SQLITE_MISUSE;
  }

  int forget(const history::Conversation& conversation) {
    std::int64_t id = 0;
    if (const int rc = conversationId(conversation, false, id); rc != SQLITE_OK || id == 0) return rc;
    ids_.remove(conversationKey(conversation));
    return eraseConversation(db_, id);
  }

  // The conversation's row id, made when `make` and there is none (0 if not).
  int conversationId(const history::Conversation& conversation, bool make, std::int64_t& id) {
    const QString key = conversationKey(conversation);
    if (const auto found = ids_.constFind(key); found != ids_.constEnd()) {
      id = *found;
      return SQLITE_OK;
    }
    if (make) {
      insertConversation_.bind(1, conversation.server);
      insertConversation_.bind(2, static_cast<std::int64_t>(conversation.kind));
      insertConversation_.bind(3, conversation.name);
      const int rc = insertConversation_.step();
      insertConversation_.reset();
      if (rc != SQLITE_DONE) return rc;
    }
    findConversation_.bind(1, conversation.server);
    findConversation_.bind(2, static_cast<std::int64_t>(conversation.kind));
    findConversation_.bind(3, conversation.name);
    const int rc = findConversation_.step();
    id = rc == SQLITE_ROW ? findConversation_.columnInt(0) : 0;
    findConversation_.reset();
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) return rc;
    if (id != 0) {
      if (ids_.size() >= kMaxCachedConversations) ids_.clear();
      ids_.insert(key, id);
    }
    return SQLITE_OK;
  }

  Connection db_;
  BlockTable blocks_;
  Statement insertConversation_;
  Statement findConversation_;
  Statement nextId_;
  QHash<QString, std::int64_t> ids_;
};

HistoryWriter::HistoryWriter(QString folder, StoreSettings settings, std::vector<HistoryDeletion> leftWaiting,
                             std::function<void(HistoryCondition)> report)
    : folder_(std::move(folder)),
      settings_(settings),
      reportCondition_(std::move(report)),
      queue_(makeDeletionRuns(leftWaiting)),
      deletionsWaitInFile_(!leftWaiting.empty()),
      thread_([this] { run(); }) {}

HistoryWriter::~HistoryWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void HistoryWriter::append(history::Conversation conversation, BlockBuilder block) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    const bool wasEmpty = waitingLines_ == 0;
    const std::size_t wasWaiting = waitingBytes_;
    waitingBytes_ += block.bytes().size();
    waitingLines_ += std::size_t(block.lines());
    queue_.push_back({std::move(conversation), std::move(block), std::nullopt});
    dropOldest();
    // The writer waits for a first block, then for its commit time or for a
    // good part of a flood; waking it for every block would cost the GUI
    // thread a switch each time.
    wake = wasEmpty || (wasWaiting < kWakeBytes && waitingBytes_ >= kWakeBytes);
  }
  if (wake) wake_.notify_one();
}

void HistoryWriter::erase(const HistoryDeletion& deletion) { push({{}, {}, deletion}); }

std::deque<HistoryWriter::Run> HistoryWriter::makeDeletionRuns(const std::vector<HistoryDeletion>& deletions) {
  std::deque<Run> runs;
  for (const HistoryDeletion& deletion : deletions) runs.push_back({{}, {}, deletion});
  return runs;
}

void HistoryWriter::push(Run run) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(run));
  }
  wake_.notify_one();
}

// Whole runs of lines go, oldest first, while there are too many (never the
// last one when `keepLast`: it was just given); a run is the unit written.
// An order to forget or erase holds no lines and is the user's: it stays.
template <class Runs, class TooMany, class Gone>
void dropOldestLines(Runs& runs, bool keepLast, TooMany tooMany, Gone gone) {
  for (auto run = runs.begin(); tooMany() && run != runs.end() && !(keepLast && std::next(run) == runs.end());) {
    if (!run->takesLines()) {
      ++run;
      continue;
    }
    gone(*run);
    run = runs.erase(run);
  }
}

void HistoryWriter::dropOldest() {
  dropOldestLines(
      queue_, true, [this] { return waitingLines_ > settings_.maxWaiting; },
      [this](const Run& run) {
        waitingLines_ -= std::size_t(run.block.lines());
        waitingBytes_ -= run.block.bytes().size();
      });
}

void HistoryWriter::report(HistoryCondition condition) { reportCondition_(condition); }

void HistoryWriter::keepWaitingDeletions(const std::deque<Run>& batch, std::unique_lock<std::mutex>& lock) {
  std::vector<HistoryDeletion> waiting;
  for (const std::deque<Run>* runs : std::initializer_list<const std::deque<Run>*>{&batch, &queue_}) {
    for (const Run& run : *runs) {
      if (run.deletion) waiting.push_back(*run.deletion);
    }
  }
  if (waiting.empty() && !deletionsWaitInFile_) return;
  // When this file cannot be written either, the deletions are still
  // carried out if the history can be written before the program ends.
  lock.unlock();
  if (saveWaitingDeletions(folder_, waiting)) deletionsWaitInFile_ = !waiting.empty();
  lock.lock();
}

void HistoryWriter::run() {
  std::optional<Batch> file;
  std::optional<HistoryCondition> reported;
  const auto tell = [&](HistoryCondition condition) {
    if (reported != condition) report(condition);
    reported = condition;
  };
  // Damage deeper in the file than opening reads: the file would open again
  // as it is, so it goes aside and the next open starts a new one.
  const auto setAside = [&]() -> bool {
    file.reset();
    if (!moveAside(folder_)) {
      tell(HistoryCondition::Unwritable);
      return false;
    }
    fileGeneration_.fetch_add(1);
    tell(HistoryCondition::MovedAside);
    return true;
  };
  // Opens the file when it is not open; false while it cannot be written.
  const auto ensureOpen = [&]() -> bool {
    for (int attempt = 0; !file && attempt < 2; ++attempt) {
      OpenedFile opened = openForWriting(folder_, settings_);
      if (opened.movedAside) {
        fileGeneration_.fetch_add(1);
        tell(HistoryCondition::MovedAside);
      }
      if (opened.condition != HistoryCondition::Writing) {
        tell(opened.condition);
        return false;
      }
      file.emplace(std::move(opened.db));
      if (const int rc = file->prepare(); rc != SQLITE_OK) {
        file.reset();
        if (conditionOf(rc) != HistoryCondition::MovedAside) {
          tell(conditionOf(rc));
          return false;
        }
        if (!setAside()) return false;
      }
    }
    if (file) tell(HistoryCondition::Writing);
    return file.has_value();
  };
  // Writes the batch; false while a fault holds.
  const auto writeBatch = [&](const std::deque<Run>& batch) -> bool {
    if (!ensureOpen()) return false;
    int rc = file->write(batch);
    if (conditionOf(rc) == HistoryCondition::MovedAside && rc != SQLITE_OK) {
      if (!setAside() || !ensureOpen()) return false;
      rc = file->write(batch);
    }
    if (rc == SQLITE_OK) return true;
    file.reset();
    tell(conditionOf(rc));
    return false;
  };

  // Adds a few blocks to the words index; false when there is nothing left
  // to add or it cannot be written now (it is tried again after new lines).
  const auto indexSome = [&]() -> bool {
    if (reported == HistoryCondition::NewerVersion || !file) return false;
    bool more = false;
    const int rc = file->index(more);
    if (rc == SQLITE_OK) return more;
    if (conditionOf(rc) == HistoryCondition::MovedAside) {
      setAside();
    } else {
      file.reset();
      tell(conditionOf(rc));
    }
    return false;
  };

  using Clock = std::chrono::steady_clock;
  ensureOpen();
  std::deque<Run> batch;  // taken from the queue, not yet committed
  std::size_t batchLines = 0;
  auto lastCommit = Clock::now() - settings_.commitInterval;
  // Whether blocks may wait for the words index (a file opened may hold
  // some from before), since when, and when lines last came.
  bool unindexed = true;
  auto unindexedSince = Clock::now();
  auto lastLines = Clock::now();
  std::unique_lock lock(mutex_);
  for (;;) {
    if (batch.empty()) {
      if (queue_.empty() && !stopping_ && unindexed) {
        const auto due = std::min(lastLines + settings_.indexDelay, unindexedSince + 10 * settings_.indexDelay);
        if (wake_.wait_until(lock, due, [&] { return stopping_ || !queue_.empty(); })) continue;
        lock.unlock();
        unindexed = indexSome();
        lock.lock();
        continue;
      }
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) break;
      wake_.wait_until(lock, lastCommit + settings_.commitInterval,
                       [&] { return stopping_ || waitingBytes_ >= kWakeBytes; });
      batch.swap(queue_);
      batchLines = waitingLines_;
      waitingLines_ = 0;
      waitingBytes_ = 0;
    }
    lock.unlock();
    // A file a newer program wrote is never written: its lines are not kept.
    const bool readOnly = reported == HistoryCondition::NewerVersion;
    const bool written = readOnly || writeBatch(batch);
    lock.lock();
    if (written) {
      erasuresCommitted_.fetch_add(std::uint64_t(
          std::count_if(batch.begin(), batch.end(), [](const Run& run) { return !run.takesLines(); })));
      batch.clear();
      if (deletionsWaitInFile_) keepWaitingDeletions(batch, lock);
      lastCommit = lastLines = Clock::now();
      if (!unindexed && !readOnly) unindexedSince = lastCommit;
      unindexed = !readOnly;
      continue;
    }
    keepWaitingDeletions(batch, lock);
    if (stopping_) break;  // tried once more at the end: the fault still holds
    dropOldestLines(
        batch, false, [&] { return batchLines + waitingLines_ > settings_.maxWaiting; },
        [&](const Run& run) { batchLines -= std::size_t(run.block.lines()); });
    wake_.wait_for(lock, settings_.retryInterval, [&] { return stopping_; });
  }
}

}  // namespace yarnek::storage
