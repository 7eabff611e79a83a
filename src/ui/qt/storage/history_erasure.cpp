#include "ui/qt/storage/history_erasure.h"

#include "ui/qt/storage/block_table.h"
#include "ui/qt/storage/line_block.h"
#include "ui/qt/storage/sqlite_connection.h"

#include <QByteArray>

#include <sqlite3.h>

#include <vector>

namespace yarnek::storage {
namespace {

// Blocks an erasure holds in memory at once: each is deleted as it is read,
// so they are read a few at a time rather than under a running query.
constexpr int kBlocksAtOnce = 64;

struct StoredBlock {
  std::int64_t id = 0;
  std::int64_t conversation = 0;
  QByteArray lines;
};

// What is left of `block` once the lines shown before `shownAt` go, written
// again as blocks of the lines that still follow each other, so every line
// keeps its id. The words index gets those it has passed already; the
// others it takes in its turn.
int keepShownSince(const StoredBlock& block, std::int64_t shownAt, std::int64_t indexedBefore, BlockTable& blocks) {
  int rc = SQLITE_OK;
  BlockBuilder run;
  std::int64_t runStart = 0;
  const auto finish = [&] {
    if (rc != SQLITE_OK || run.lines() == 0) return;
    rc = blocks.insert(runStart, block.conversation, run);
    if (rc == SQLITE_OK && runStart < indexedBefore) rc = blocks.index(runStart, block.conversation, QByteArrayView(run.bytes().data(), qsizetype(run.bytes().size())));
    run = BlockBuilder();
  };
  const bool whole = forEachLine(block.lines, [&](int index, const BlockLine& line) {
    if (line.shownAt < shownAt) {
      finish();
    } else {
      if (run.lines() == 0) runStart = block.id + index;
      run.append(line);
    }
    return rc == SQLITE_OK;
  });
  finish();
  return rc != SQLITE_OK ? rc : whole ? SQLITE_OK : SQLITE_CORRUPT;
}

}  // namespace

int eraseConversation(const Connection& db, std::int64_t conversation) {
  BlockTable blocks;
  int rc = blocks.prepare(db);
  Statement indexed =
      rc == SQLITE_OK
          ? db.prepare("SELECT id, lines FROM block WHERE conversation = ? AND id < (SELECT through FROM words_done)", rc)
          : Statement();
  if (rc != SQLITE_OK) return rc;
  indexed.bind(1, conversation);
  while ((rc = indexed.step()) == SQLITE_ROW) {
    if (rc = blocks.unindex(indexed.columnInt(0), conversation, indexed.columnBlob(1)); rc != SQLITE_OK) return rc;
  }
  if (rc != SQLITE_DONE) return rc;
  for (const char* sql : {"DELETE FROM block WHERE conversation = ?", "DELETE FROM conversation WHERE id = ?"}) {
    Statement erase = db.prepare(sql, rc);
    if (rc != SQLITE_OK) return rc;
    erase.bind(1, conversation);
    if (rc = erase.step(); rc != SQLITE_DONE) return rc;
  }
  return SQLITE_OK;
}

int eraseEverything(const Connection& db) {
  // The index's own way to forget every row at once, words and all.
  return db.exec("INSERT INTO block_words (block_words) VALUES ('delete-all');"
                 " DELETE FROM block; DELETE FROM conversation;");
}

int eraseShownBefore(const Connection& db, std::int64_t shownAt) {
  const std::int64_t indexedBefore = db.queryInt("SELECT through FROM words_done");
  if (indexedBefore < 0) return sqlite3_errcode(db.get());
  BlockTable blocks;
  int rc = blocks.prepare(db);
  // Blocks whose lines are all newer are never read; what is left of one
  // that is read is shown at shownAt or later, so the loop ends.
  Statement older = rc == SQLITE_OK ? db.prepare("SELECT id, conversation, lines FROM block WHERE earliest < ?"
                                                 " ORDER BY id LIMIT ?",
                                                 rc)
                                    : Statement();
  Statement drop = rc == SQLITE_OK ? db.prepare("DELETE FROM block WHERE id = ?", rc) : Statement();
  if (rc != SQLITE_OK) return rc;
  for (;;) {
    std::vector<StoredBlock> found;
    older.bind(1, shownAt);
    older.bind(2, std::int64_t{kBlocksAtOnce});
    while ((rc = older.step()) == SQLITE_ROW) {
      const QByteArrayView lines = older.columnBlob(2);
      found.push_back({older.columnInt(0), older.columnInt(1), QByteArray(lines.data(), lines.size())});
    }
    older.reset();
    if (rc != SQLITE_DONE) return rc;
    if (found.empty()) break;
    for (const StoredBlock& block : found) {
      if (block.id < indexedBefore && (rc = blocks.unindex(block.id, block.conversation, block.lines)) != SQLITE_OK) return rc;
      drop.bind(1, block.id);
      rc = drop.step();
      drop.reset();
      if (rc != SQLITE_DONE) return rc;
      if (rc = keepShownSince(block, shownAt, indexedBefore, blocks); rc != SQLITE_OK) return rc;
    }
  }
  // The conversations stay: the writer knows them by id, and an emptied one
  // lists as nothing (it has no lines) until it has lines again.
  return SQLITE_OK;
}

}  // namespace yarnek::storage
