#include "ui/qt/storage/history_questions.h"

#include "ui/qt/storage/block_table.h"

#include <sqlite3.h>

#include <limits>
#include <string>

namespace yarnek::storage {

using history::KeptLine;

namespace {

constexpr const char* kBlockColumns = "block.id, block.lines, conversation.server, conversation.kind, conversation.name";

bool fromSet(const history::HistoryQuery& query) {
  return query.shownFrom != std::numeric_limits<std::int64_t>::min();
}
bool beforeSet(const history::HistoryQuery& query) {
  return query.shownBefore != std::numeric_limits<std::int64_t>::max();
}

// Only the filters the user set reach the statement, so an unfiltered
// search is the words index's own query. A block whose lines were all
// shown outside the times is never read.
std::string blockFilters(const history::HistoryQuery& query) {
  std::string sql;
  if (query.conversation) sql += " AND conversation.server = ? AND conversation.kind = ? AND conversation.name = ?";
  if (fromSet(query)) sql += " AND block.latest >= ?";
  if (beforeSet(query)) sql += " AND block.earliest < ?";
  return sql;
}

// Binds the conversation's three columns from `index` on; the next index.
int bindConversation(Statement& rows, int index, const history::Conversation& conversation) {
  rows.bind(index, conversation.server);
  rows.bind(index + 1, static_cast<std::int64_t>(conversation.kind));
  rows.bind(index + 2, conversation.name);
  return index + 3;
}

void bindFilters(Statement& rows, int index, const history::HistoryQuery& query) {
  if (query.conversation) index = bindConversation(rows, index, *query.conversation);
  if (fromSet(query)) rows.bind(index++, query.shownFrom);
  if (beforeSet(query)) rows.bind(index++, query.shownBefore);
}

}  // namespace

KeptLine keptLine(std::int64_t id, const history::Conversation& conversation, const BlockLine& line) {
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

// What the words index is asked: the words in the lines' column, and in one
// conversation the word its blocks carry in the conversation column; empty
// when the conversation has no lines kept.
QString indexQuery(const Connection& db, const QString& expression, const history::HistoryQuery& query, int& rc) {
  const QString words = QStringLiteral("text : (") + expression + QLatin1Char(')');
  if (!query.conversation) return words;
  Statement chosen = db.prepare("SELECT id FROM conversation WHERE server = ? AND kind = ? AND name = ?", rc);
  if (rc != SQLITE_OK) return {};
  bindConversation(chosen, 1, *query.conversation);
  const int step = chosen.step();
  if (step != SQLITE_ROW) {
    if (step != SQLITE_DONE) rc = step;
    return {};
  }
  return words + QStringLiteral(" AND conversation : ") + QString::fromLatin1(conversationWord(chosen.columnInt(0)));
}

SearchBlocks prepareSearch(const Connection& db, const QString& expression, const history::HistoryQuery& query,
                           int& rc) {
  const QString asked = indexQuery(db, expression, query, rc);
  if (rc != SQLITE_OK) return {};
  const std::string filters = blockFilters(query);
  SearchBlocks blocks;
  blocks.recent = db.prepare((std::string("SELECT ") + kBlockColumns +
                              " FROM block JOIN conversation ON conversation.id = block.conversation"
                              " WHERE block.id >= (SELECT through FROM words_done)" +
                              filters + " ORDER BY block.id DESC")
                                 .c_str(),
                             rc);
  if (rc != SQLITE_OK) return {};
  blocks.indexed = db.prepare((std::string("SELECT ") + kBlockColumns +
                               " FROM block_words JOIN block ON block.id = block_words.rowid"
                               " JOIN conversation ON conversation.id = block.conversation"
                               " WHERE block_words MATCH ? AND block_words.rowid < (SELECT through FROM words_done)" +
                               filters + " ORDER BY block_words.rowid DESC")
                                  .c_str(),
                              rc);
  if (rc != SQLITE_OK) return {};
  bindFilters(blocks.recent, 1, query);
  // A conversation with no lines kept: the index is asked for what no block holds.
  blocks.indexed.bind(1, asked.isEmpty() ? QStringLiteral("conversation : none") : asked);
  bindFilters(blocks.indexed, 2, query);
  return blocks;
}

LineFilter::LineFilter(const history::HistoryQuery& query) : query_(query), words_(query.words) {}

bool LineFilter::matches(const BlockLine& line) const {
  return line.shownAt >= query_.shownFrom && line.shownAt < query_.shownBefore &&
         (query_.nickname.isEmpty() || line.nickname.compare(query_.nickname, Qt::CaseInsensitive) == 0) &&
         words_.matches(line.text);
}

void LineFilter::matchingLines(const Statement& row, QList<KeptLine>& found) const {
  const history::Conversation conversation{row.columnText(2), static_cast<history::ConversationKind>(row.columnInt(3)),
                                           row.columnText(4)};
  QList<KeptLine> inBlock;
  forEachLine(row.columnBlob(1), [&](int index, const BlockLine& line) {
    if (matches(line)) inBlock.append(keptLine(row.columnInt(0) + index, conversation, line));
    return true;
  });
  for (auto line = inBlock.crbegin(); line != inBlock.crend() && found.size() < query_.limit; ++line) {
    found.append(*line);
  }
}

bool readPageAfter(const Connection& db, const history::Conversation& conversation, std::int64_t afterId, int limit,
                   history::HistoryPage& page) {
  if (!db) return true;  // no file yet: no lines
  int rc = SQLITE_OK;
  // Blocks from the last one to start at or before `afterId` on, through
  // the conversation's index, so a page costs the same at any depth, until
  // one more line than asked for tells whether there are later ones.
  Statement rows = db.prepare(
      "WITH chosen (id) AS (SELECT id FROM conversation WHERE server = ? AND kind = ? AND name = ?)"
      " SELECT id, lines FROM block WHERE conversation = (SELECT id FROM chosen)"
      " AND id >= coalesce((SELECT max(id) FROM block"
      "   WHERE conversation = (SELECT id FROM chosen) AND id <= ?4), 0)"
      " ORDER BY id",
      rc);
  if (!rows) return false;
  rows.bind(bindConversation(rows, 1, conversation), afterId);
  while (page.lines.size() <= limit && (rc = rows.step()) == SQLITE_ROW) {
    const std::int64_t first = rows.columnInt(0);
    forEachLine(rows.columnBlob(1), [&](int index, const BlockLine& line) {
      if (first + index > afterId) page.lines.append(keptLine(first + index, conversation, line));
      return page.lines.size() <= limit;
    });
  }
  if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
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
      " WHERE EXISTS (SELECT 1 FROM block WHERE block.conversation = conversation.id)",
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
