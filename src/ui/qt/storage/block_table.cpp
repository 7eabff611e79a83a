#include "ui/qt/storage/block_table.h"

#include <sqlite3.h>

namespace yarnek::storage {
namespace {

// Steps a statement that returns no rows and makes it ready again.
int run(Statement& statement) {
  const int rc = statement.step();
  statement.reset();
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace

int BlockTable::prepare(const Connection& db) {
  int rc = SQLITE_OK;
  insert_ = db.prepare("INSERT INTO block (id, conversation, count, earliest, latest, lines) VALUES (?, ?, ?, ?, ?, ?)",
                       rc);
  if (rc == SQLITE_OK) {
    index_ = db.prepare("INSERT INTO block_words (rowid, text, conversation) VALUES (?, ?, ?)", rc);
  }
  if (rc == SQLITE_OK) {
    unindex_ = db.prepare(
        "INSERT INTO block_words (block_words, rowid, text, conversation) VALUES ('delete', ?, ?, ?)", rc);
  }
  return rc;
}

int BlockTable::insert(std::int64_t id, std::int64_t conversation, const BlockBuilder& block) {
  insert_.bind(1, id);
  insert_.bind(2, conversation);
  insert_.bind(3, std::int64_t{block.lines()});
  insert_.bind(4, block.earliest());
  insert_.bind(5, block.latest());
  insert_.bindBlob(6, block.bytes().data(), block.bytes().size());
  return run(insert_);
}

int BlockTable::index(std::int64_t id, std::int64_t conversation, QByteArrayView lines) {
  index_.bind(1, id);
  index_.bindUtf8(2, blockText(lines));
  index_.bindUtf8(3, conversationWord(conversation));
  return run(index_);
}

int BlockTable::unindex(std::int64_t id, std::int64_t conversation, QByteArrayView lines) {
  unindex_.bind(1, id);
  unindex_.bindUtf8(2, blockText(lines));
  unindex_.bindUtf8(3, conversationWord(conversation));
  return run(unindex_);
}

QByteArray conversationWord(std::int64_t conversation) { return 'c' + QByteArray::number(conversation); }

}  // namespace yarnek::storage
