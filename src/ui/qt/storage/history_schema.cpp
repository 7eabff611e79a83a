#include "ui/qt/storage/history_schema.h"

#include "ui/qt/storage/sqlite_connection.h"

#include <sqlite3.h>

#include <array>
#include <string>

namespace yarnek::storage {
namespace {

// Step n brings a file at version n to version n + 1. A step once released
// never changes: a change to the tables is a new step.
constexpr std::array<const char*, kSchemaVersion> kSteps = {
    // 0 -> 1. A line's conversation is a row of its own, so the server and
    // the room's name are stored once, not on every line; lines of one
    // conversation are paged back on (conversation, id), so a page costs the
    // same at any depth. The words index takes its text from the line table
    // (external content), so the text is not stored twice; triggers keep it
    // in step within each transaction.
    R"sql(
      CREATE TABLE conversation (
        id INTEGER PRIMARY KEY,
        server TEXT NOT NULL,
        kind INTEGER NOT NULL,
        name TEXT NOT NULL,
        UNIQUE (server, kind, name)
      );
      CREATE TABLE line (
        id INTEGER PRIMARY KEY,
        conversation INTEGER NOT NULL REFERENCES conversation (id),
        shown_at INTEGER NOT NULL,
        kind INTEGER NOT NULL,
        own INTEGER NOT NULL,
        nickname TEXT NOT NULL,
        text TEXT NOT NULL
      );
      CREATE INDEX line_by_conversation ON line (conversation, id);
      CREATE VIRTUAL TABLE line_words USING fts5 (
        text, content = 'line', content_rowid = 'id', tokenize = 'unicode61 remove_diacritics 2'
      );
      CREATE TRIGGER line_words_insert AFTER INSERT ON line BEGIN
        INSERT INTO line_words (rowid, text) VALUES (new.id, new.text);
      END;
      CREATE TRIGGER line_words_delete AFTER DELETE ON line BEGIN
        INSERT INTO line_words (line_words, rowid, text) VALUES ('delete', old.id, old.text);
      END;
    )sql",
    // 1 -> 2. Lines are kept in blocks (line_block.h): a run of consecutive
    // lines of one conversation is one row, whose id is its first line's and
    // whose lines take the ids after it, so a line costs the file a share of
    // a row rather than a row, an index entry and a trigger's words. A
    // block says when its earliest and latest lines were shown, so that
    // forgetting what is older than a moment reads only the blocks the
    // moment splits, and drops the older ones whole. The
    // words index holds blocks too, and has no copy of the text (contentless):
    // a search finds the blocks, then the lines in them. It is written after
    // the lines, when the history is quiet (history_writer.cpp); blocks from
    // `words_done.through` on are not in it yet, and a search reads them
    // itself. Version 1 was never released (it was the first form of this
    // very store, on the branch that made it), so what such a file holds is
    // dropped rather than carried over.
    R"sql(
      DROP TRIGGER line_words_insert;
      DROP TRIGGER line_words_delete;
      DROP TABLE line_words;
      DROP TABLE line;
      CREATE TABLE block (
        id INTEGER PRIMARY KEY,
        conversation INTEGER NOT NULL REFERENCES conversation (id),
        count INTEGER NOT NULL,
        earliest INTEGER NOT NULL,
        latest INTEGER NOT NULL,
        lines BLOB NOT NULL
      );
      CREATE INDEX block_by_conversation ON block (conversation, id);
      CREATE VIRTUAL TABLE block_words USING fts5 (
        text, content = '', tokenize = 'unicode61 remove_diacritics 2'
      );
      CREATE TABLE words_done (through INTEGER NOT NULL);
      INSERT INTO words_done (through) VALUES (0);
    )sql",
    // 2 -> 3. A search runs at every keystroke. The words index keeps the
    // first one, two and three letters of each word too: without them, the
    // first letters typed match every word that starts so, and each of
    // their lists is read and merged (130 ms at a million lines, growing
    // with the history). It also holds each block's conversation, as a word
    // of a column of its own ("c" and the conversation's id), so a search in
    // one conversation is the index's own intersection rather than a look
    // at every block that has the words (70 ms for a small conversation at
    // ten million lines). The index is made again from the blocks when the
    // history is quiet; until then a search reads the blocks itself, as it
    // does the newest ones.
    R"sql(
      DROP TABLE block_words;
      CREATE VIRTUAL TABLE block_words USING fts5 (
        text, conversation, content = '', prefix = '1 2 3', tokenize = 'unicode61 remove_diacritics 2'
      );
      UPDATE words_done SET through = 0;
    )sql",
};

}  // namespace

int migrateSchema(const Connection& db) {
  int rc = db.exec("BEGIN IMMEDIATE");
  if (rc != SQLITE_OK) return rc;
  const auto version = db.queryInt("PRAGMA user_version");
  if (version < 0) {
    rc = sqlite3_errcode(db.get());
  } else {
    for (auto step = version; step < kSchemaVersion && rc == SQLITE_OK; ++step) {
      rc = db.exec(kSteps[static_cast<std::size_t>(step)]);
    }
    if (rc == SQLITE_OK && version < kSchemaVersion) {
      rc = db.exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
    }
  }
  const int end = db.exec(rc == SQLITE_OK ? "COMMIT" : "ROLLBACK");
  return rc == SQLITE_OK ? end : rc;
}

}  // namespace yarnek::storage
