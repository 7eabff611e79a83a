#include "ui/qt/storage/history_reader.h"

#include "ui/qt/storage/history_file.h"
#include "ui/qt/storage/line_block.h"
#include "ui/qt/storage/line_words.h"
#include "ui/qt/storage/sqlite_connection.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <string>

namespace yarnek::storage {

using history::KeptLine;

namespace {

history::KeptLine keptLine(std::int64_t id, const history::Conversation& conversation, const BlockLine& line) {
  KeptLine kept;
  kept.id = id;
  kept.shownAt = line.shownAt;
  kept.conversation = conversation;
  kept.nickname = line.nickname;
  kept.own = line.own;
  kept.kind = line.kind;
  kept.text = line.text;
  return kept;
}

// A search's hits in one block, newest first, up to `limit` in all.
void matchingLines(const Statement& row, const LineWords& words, int limit, QList<KeptLine>& found) {
  const history::Conversation conversation{row.columnText(2), static_cast<history::ConversationKind>(row.columnInt(3)),
                                           row.columnText(4)};
  QList<KeptLine> inBlock;
  forEachLine(row.columnBlob(1), [&](int index, const BlockLine& line) {
    if (words.matches(line.text)) inBlock.append(keptLine(row.columnInt(0) + index, conversation, line));
    return true;
  });
  for (auto line = inBlock.crbegin(); line != inBlock.crend() && found.size() < limit; ++line) found.append(*line);
}

}  // namespace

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
  push([this, serial, expression = wordsExpression(query.words), words = query.words, limit = query.limit,
        done = std::move(done)](Queries& queries) {
    if (serial != latestSearch_.load() || expression.isEmpty()) return;
    const LineWords lineWords(words);
    const Connection& db = queries.db();
    if (!db || lineWords.isEmpty()) return done({});
    // The newest blocks are not in the words index yet: they are read
    // whole, then the index finds the older ones that hold every word.
    constexpr const char* kColumns =
        "block.id, block.lines, conversation.server, conversation.kind, conversation.name";
    int rc = SQLITE_OK;
    Statement recent = db.prepare((std::string("SELECT ") + kColumns +
                                   " FROM block JOIN conversation ON conversation.id = block.conversation"
                                   " WHERE block.id >= (SELECT through FROM words_done) ORDER BY block.id DESC")
                                      .c_str(),
                                  rc);
    Statement indexed = rc == SQLITE_OK
                            ? db.prepare((std::string("SELECT ") + kColumns +
                                          " FROM block_words JOIN block ON block.id = block_words.rowid"
                                          " JOIN conversation ON conversation.id = block.conversation"
                                          " WHERE block_words MATCH ? AND block_words.rowid <"
                                          " (SELECT through FROM words_done) ORDER BY block_words.rowid DESC")
                                             .c_str(),
                                         rc)
                            : Statement();
    if (!recent || !indexed) return done({});
    indexed.bind(1, expression);
    {
      std::lock_guard lock(mutex_);
      searching_ = db.get();
    }
    QList<KeptLine> found;
    // Both in one read transaction, so a block the index takes meanwhile is read once.
    rc = db.exec("BEGIN");
    for (Statement* rows : {&recent, &indexed}) {
      while (rc == SQLITE_OK && found.size() < limit && serial == latestSearch_.load()) {
        const int step = rows->step();
        if (step == SQLITE_ROW) {
          matchingLines(*rows, lineWords, limit, found);
        } else {
          rc = step == SQLITE_DONE ? SQLITE_DONE : step;
        }
      }
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    recent.reset();
    indexed.reset();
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

}  // namespace yarnek::storage
