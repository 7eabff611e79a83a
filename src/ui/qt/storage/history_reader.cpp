#include "ui/qt/storage/history_reader.h"

#include "ui/qt/storage/history_file.h"
#include "ui/qt/storage/history_questions.h"
#include "ui/qt/storage/line_block.h"
#include "ui/qt/storage/sqlite_connection.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <string>

namespace yarnek::storage {

using history::KeptLine;

QString wordsExpression(const QString& words) {
  static const QRegularExpression kSpace(QStringLiteral("\\s+"));
  QStringList terms;
  for (QString word : words.split(kSpace, Qt::SkipEmptyParts)) {
    terms << QLatin1Char('"') + word.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QStringLiteral("\"*");
  }
  return terms.join(QLatin1Char(' '));
}

// The reader's connection, opened when first needed and again after the
// writer replaced the file or a query failed.
class HistoryReader::Queries {
 public:
  Queries(const QString& folder, const StoreSettings& settings, const std::function<std::uint64_t()>& generation)
      : folder_(folder), settings_(settings), generation_(generation) {}

  // Empty while there is no file to read.
  const Connection& db() {
    const std::uint64_t generation = generation_();
    if (db_ && generation == openedAt_) return db_;
    db_ = openForReading(folder_, settings_);
    openedAt_ = generation;
    return db_;
  }
  void failed() { db_.close(); }

 private:
  const QString& folder_;
  const StoreSettings& settings_;
  const std::function<std::uint64_t()>& generation_;
  Connection db_;
  std::uint64_t openedAt_ = 0;
};

HistoryReader::HistoryReader(QString folder, StoreSettings settings, std::function<std::uint64_t()> fileGeneration)
    : folder_(std::move(folder)),
      settings_(settings),
      fileGeneration_(std::move(fileGeneration)),
      thread_([this] { run(); }) {}

HistoryReader::~HistoryReader() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    if (searching_) sqlite3_interrupt(searching_);
  }
  wake_.notify_one();
  thread_.join();
}

void HistoryReader::push(Task task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void HistoryReader::run() {
  Queries queries(folder_, settings_, fileGeneration_);
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) break;
    Task task = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    task(queries);
    lock.lock();
  }
}

void HistoryReader::pageBefore(const history::Conversation& conversation, std::int64_t beforeId, int limit,
                               std::function<void(history::HistoryPage)> done) {
  push([conversation, beforeId, limit, done = std::move(done)](Queries& queries) {
    history::HistoryPage page;
    const Connection& db = queries.db();
    int rc = SQLITE_OK;
    // Blocks from the newest down, through the conversation's index, until
    // one more line than asked for tells whether there are earlier ones.
    Statement rows = db ? db.prepare("SELECT block.id, block.lines FROM block"
                                     " WHERE block.conversation = (SELECT id FROM conversation"
                                     "   WHERE server = ? AND kind = ? AND name = ?)"
                                     " AND block.id < ? ORDER BY block.id DESC",
                                     rc)
                        : Statement();
    if (rows) {
      rows.bind(1, conversation.server);
      rows.bind(2, static_cast<std::int64_t>(conversation.kind));
      rows.bind(3, conversation.name);
      rows.bind(4, beforeId);
      QList<KeptLine> newestFirst;
      while (newestFirst.size() <= limit && (rc = rows.step()) == SQLITE_ROW) {
        const std::int64_t first = rows.columnInt(0);
        QList<KeptLine> inBlock;
        forEachLine(rows.columnBlob(1), [&](int index, const BlockLine& line) {
          if (first + index >= beforeId) return false;
          inBlock.append(keptLine(first + index, conversation, line));
          return true;
        });
        for (auto line = inBlock.crbegin(); line != inBlock.crend() && newestFirst.size() <= limit; ++line) {
          newestFirst.append(*line);
        }
      }
      if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        queries.failed();
        newestFirst.clear();
      }
      page.hasEarlier = newestFirst.size() > limit;
      if (page.hasEarlier) newestFirst.removeLast();
      page.lines = QList<KeptLine>(newestFirst.crbegin(), newestFirst.crend());
    }
    done(std::move(page));
  });
}

void HistoryReader::search(const history::HistoryQuery& query, std::function<void(QList<KeptLine>)> done) {
  const std::uint64_t serial = latestSearch_.fetch_add(1) + 1;
  {
    std::lock_guard lock(mutex_);
    if (searching_) sqlite3_interrupt(searching_);
  }
  push([this, serial, expression = wordsExpression(query.words), query, done = std::move(done)](Queries& queries) {
    if (serial != latestSearch_.load() || expression.isEmpty()) return;
    const LineFilter filter(query);
    const Connection& db = queries.db();
    if (!db || filter.isEmpty()) return done({});
    int rc = SQLITE_OK;
    SearchBlocks blocks = prepareSearch(db, expression, query, rc);
    if (rc != SQLITE_OK) return done({});
    {
      std::lock_guard lock(mutex_);
      searching_ = db.get();
    }
    QList<KeptLine> found;
    // Both in one read transaction, so a block the index takes meanwhile is read once.
    rc = db.exec("BEGIN");
    for (Statement* rows : {&blocks.recent, &blocks.indexed}) {
      while (rc == SQLITE_OK && found.size() < query.limit && serial == latestSearch_.load()) {
        const int step = rows->step();
        if (step == SQLITE_ROW) {
          filter.matchingLines(*rows, found);
        } else {
          rc = step == SQLITE_DONE ? SQLITE_DONE : step;
        }
      }
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    blocks.recent.reset();
    blocks.indexed.reset();
    db.exec("COMMIT");
    {
      std::lock_guard lock(mutex_);
      searching_ = nullptr;
    }
    if (primaryCode(rc) == SQLITE_INTERRUPT || serial != latestSearch_.load()) return;
    if (rc != SQLITE_OK) queries.failed();
    done(rc == SQLITE_OK ? found : QList<KeptLine>());
  });
}

void HistoryReader::ask(Question question) {
  push([question = std::move(question)](Queries& queries) {
    if (!question(queries.db())) queries.failed();
  });
}

}  // namespace yarnek::storage
