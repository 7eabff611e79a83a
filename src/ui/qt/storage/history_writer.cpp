#include "ui/qt/storage/history_writer.h"

#include "ui/qt/storage/history_file.h"
#include "ui/qt/storage/sqlite_connection.h"

#include <QHash>

#include <sqlite3.h>

#include <optional>

namespace yarnek::storage {

using history::HistoryCondition;

namespace {

// Lines in one transaction at the most: a flood is written in commits of a
// few milliseconds each rather than one long one that a crash would undo.
constexpr std::size_t kMaxBatch = 2000;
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
    int rc = SQLITE_OK;
    insertLine_ = db_.prepare(
        "INSERT INTO line (conversation, shown_at, kind, own, nickname, text) VALUES (?, ?, ?, ?, ?, ?)", rc);
    if (rc == SQLITE_OK) {
      insertConversation_ = db_.prepare(
          "INSERT INTO conversation (server, kind, name) VALUES (?, ?, ?) ON CONFLICT DO NOTHING", rc);
    }
    if (rc == SQLITE_OK) {
      findConversation_ = db_.prepare("SELECT id FROM conversation WHERE server = ? AND kind = ? AND name = ?", rc);
    }
    return rc;
  }

  // Writes the tasks in one transaction; the SQLite result code.
  int write(const std::deque<Task>& tasks) {
    int rc = db_.exec("BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return rc;
    bool forgot = false;
    for (const Task& task : tasks) {
      rc = task.erasure ? task.erasure(db_) : task.forget ? forget(task.line.conversation) : insert(task.line);
      forgot = forgot || task.forget || task.erasure;
      // An erasure may take conversations too: lines after it make theirs again.
      if (task.erasure) ids_.clear();
      if (rc != SQLITE_OK) break;
    }
    // Rewriting the words index drops what a deletion only marked as gone.
    if (rc == SQLITE_OK && forgot) rc = db_.exec("INSERT INTO line_words (line_words) VALUES ('optimize')");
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

 private:
  int insert(const history::KeptLine& line) {
    std::int64_t conversation = 0;
    if (const int rc = conversationId(line.conversation, true, conversation); rc != SQLITE_OK) return rc;
    insertLine_.bind(1, conversation);
    insertLine_.bind(2, line.shownAt);
    insertLine_.bind(3, static_cast<std::int64_t>(line.kind));
    insertLine_.bind(4, std::int64_t{line.own});
    insertLine_.bind(5, line.nickname);
    insertLine_.bind(6, line.text);
    const int rc = insertLine_.step();
    insertLine_.reset();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
  }

  int forget(const history::Conversation& conversation) {
    std::int64_t id = 0;
    if (const int rc = conversationId(conversation, false, id); rc != SQLITE_OK || id == 0) return rc;
    ids_.remove(conversationKey(conversation));
    int rc = SQLITE_OK;
    Statement lines = db_.prepare("DELETE FROM line WHERE conversation = ?", rc);
    if (rc != SQLITE_OK) return rc;
    lines.bind(1, id);
    if (rc = lines.step(); rc != SQLITE_DONE) return rc;
    Statement row = db_.prepare("DELETE FROM conversation WHERE id = ?", rc);
    if (rc != SQLITE_OK) return rc;
    row.bind(1, id);
    rc = row.step();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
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
  Statement insertLine_;
  Statement insertConversation_;
  Statement findConversation_;
  QHash<QString, std::int64_t> ids_;
};

HistoryWriter::HistoryWriter(QString folder, StoreSettings settings,
                             std::function<void(HistoryCondition)> report)
    : folder_(std::move(folder)),
      settings_(settings),
      reportCondition_(std::move(report)),
      thread_([this] { run(); }) {}

HistoryWriter::~HistoryWriter() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void HistoryWriter::append(history::KeptLine line) { push({std::move(line), false, {}}); }

void HistoryWriter::forget(const history::Conversation& conversation) {
  history::KeptLine marker;
  marker.conversation = conversation;
  push({std::move(marker), true, {}});
}

void HistoryWriter::erase(Erasure erasure) { push({{}, false, std::move(erasure)}); }

void HistoryWriter::push(Task task) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    if (queue_.size() >= settings_.maxWaiting) queue_.pop_front();
    queue_.push_back(std::move(task));
    // The writer waits either for a first line or for a full batch; waking
    // it for every line would cost the GUI thread a switch each time.
    wake = queue_.size() == 1 || queue_.size() == kMaxBatch;
  }
  if (wake) wake_.notify_one();
}

void HistoryWriter::report(HistoryCondition condition) { reportCondition_(condition); }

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
  const auto writeBatch = [&](const std::deque<Task>& batch) -> bool {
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

  ensureOpen();
  std::deque<Task> batch;  // taken from the queue, not yet committed
  auto lastCommit = std::chrono::steady_clock::now() - settings_.commitInterval;
  std::unique_lock lock(mutex_);
  for (;;) {
    if (batch.empty()) {
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) break;
      wake_.wait_until(lock, lastCommit + settings_.commitInterval,
                       [&] { return stopping_ || queue_.size() >= kMaxBatch; });
      while (!queue_.empty() && batch.size() < kMaxBatch) {
        batch.push_back(std::move(queue_.front()));
        queue_.pop_front();
      }
    }
    lock.unlock();
    // A file a newer program wrote is never written: its lines are not kept.
    const bool readOnly = reported == HistoryCondition::NewerVersion;
    const bool written = readOnly || writeBatch(batch);
    lock.lock();
    if (written) {
      batch.clear();
      lastCommit = std::chrono::steady_clock::now();
      continue;
    }
    if (stopping_) break;  // tried once more at the end: the fault still holds
    while (!batch.empty() && batch.size() + queue_.size() > settings_.maxWaiting) batch.pop_front();
    wake_.wait_for(lock, settings_.retryInterval, [&] { return stopping_; });
  }
}

}  // namespace yarnek::storage
