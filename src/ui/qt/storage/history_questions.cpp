#include "ui/qt/storage/history_questions.h"

#include "ui/qt/storage/sqlite_connection.h"

#include <sqlite3.h>

#include <limits>
#include <string>

namespace yarnek::storage {

using history::KeptLine;

const char* const kLineColumns =
    "line.id, line.shown_at, conversation.server, conversation.kind, conversation.name, "
    "line.nickname, line.own, line.kind, line.text";

KeptLine readLine(const Statement& row) {
  KeptLine line;
  line.id = row.columnInt(0);
  line.shownAt = row.columnInt(1);
  line.conversation.server = row.columnText(2);
  line.conversation.kind = static_cast<history::ConversationKind>(row.columnInt(3));
  line.conversation.name = row.columnText(4);
  line.nickname = row.columnText(5);
  line.own = row.columnInt(6) != 0;
  line.kind = static_cast<history::LineKind>(row.columnInt(7));
  line.text = row.columnText(8);
  return line;
}

namespace {

// Binds the conversation's three columns from `index` on; the next index.
int bindConversation(Statement& rows, int index, const history::Conversation& conversation) {
  rows.bind(index, conversation.server);
  rows.bind(index + 1, static_cast<std::int64_t>(conversation.kind));
  rows.bind(index + 2, conversation.name);
  return index + 3;
}

}  // namespace

Statement prepareSearch(const Connection& db, const QString& expression, const history::HistoryQuery& query,
                        int& rc) {
  // Only the filters the user set reach the statement, so an unfiltered
  // search is the words index's own query.
  std::string sql = std::string("SELECT ") + kLineColumns +
                    " FROM line_words JOIN line ON line.id = line_words.rowid"
                    " JOIN conversation ON conversation.id = line.conversation"
                    " WHERE line_words MATCH ?";
  if (query.conversation) sql += " AND conversation.server = ? AND conversation.kind = ? AND conversation.name = ?";
  if (!query.nickname.isEmpty()) sql += " AND line.nickname = ? COLLATE NOCASE";
  const bool from = query.shownFrom != std::numeric_limits<std::int64_t>::min();
  const bool before = query.shownBefore != std::numeric_limits<std::int64_t>::max();
  if (from) sql += " AND line.shown_at >= ?";
  if (before) sql += " AND line.shown_at < ?";
  sql += " ORDER BY line_words.rowid DESC LIMIT ?";

  Statement rows = db.prepare(sql.c_str(), rc);
  if (!rows) return rows;
  rows.bind(1, expression);
  int index = query.conversation ? bindConversation(rows, 2, *query.conversation) : 2;
  if (!query.nickname.isEmpty()) rows.bind(index++, query.nickname);
  if (from) rows.bind(index++, query.shownFrom);
  if (before) rows.bind(index++, query.shownBefore);
  rows.bind(index, std::int64_t{query.limit});
  return rows;
}

bool readPageAfter(const Connection& db, const history::Conversation& conversation, std::int64_t afterId, int limit,
                   history::HistoryPage& page) {
  if (!db) return true;  // no file yet: no lines
  int rc = SQLITE_OK;
  // One more than asked for tells whether there are later lines.
  Statement rows = db.prepare((std::string("SELECT ") + kLineColumns +
                               " FROM line JOIN conversation ON conversation.id = line.conversation"
                               " WHERE line.conversation = (SELECT id FROM conversation"
                               "   WHERE server = ? AND kind = ? AND name = ?)"
                               " AND line.id > ? ORDER BY line.id LIMIT ?")
                                  .c_str(),
                              rc);
  if (!rows) return false;
  const int next = bindConversation(rows, 1, conversation);
  rows.bind(next, afterId);
  rows.bind(next + 1, std::int64_t{limit} + 1);
  while ((rc = rows.step()) == SQLITE_ROW) page.lines.append(readLine(rows));
  if (rc != SQLITE_DONE) {
    page.lines.clear();
    return false;
  }
  page.hasLater = page.lines.size() > limit;
  if (page.hasLater) page.lines.removeLast();
  return true;
}

bool readConversations(const Connection& db, QList<history::Conversation>& conversations) {
  if (!db) return true;
  int rc = SQLITE_OK;
  // A conversation whose lines all went (kept no longer than the user
  // chose) has nothing to show.
  Statement rows = db.prepare(
      "SELECT server, kind, name FROM conversation"
      " WHERE EXISTS (SELECT 1 FROM line WHERE line.conversation = conversation.id)",
      rc);
  if (!rows) return false;
  while ((rc = rows.step()) == SQLITE_ROW) {
    conversations.append({rows.columnText(0), static_cast<history::ConversationKind>(rows.columnInt(1)),
                          rows.columnText(2)});
  }
  if (rc != SQLITE_DONE) conversations.clear();
  return rc == SQLITE_DONE;
}

}  // namespace yarnek::storage
