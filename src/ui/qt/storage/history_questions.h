#pragma once
// The reader's questions beyond a page back: a page forward, the
// conversations there are, and the blocks a search reads with what it finds
// in each, narrowed by the user's filters. Each runs on the reader's
// connection, on the reader's thread.

#include "history/history_store.h"
#include "ui/qt/storage/line_block.h"
#include "ui/qt/storage/line_words.h"
#include "ui/qt/storage/sqlite_connection.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace yarnek::storage {

history::KeptLine keptLine(std::int64_t id, const history::Conversation& conversation, const BlockLine& line);

// The blocks a search reads, newest first, with their conversation: those
// the words index does not hold yet (`recent`, read whole), then those it
// finds holding every word (`indexed`). Both are bound to `expression` (the
// query's words, see wordsExpression) and to the blocks the query's
// conversation and times can reach; empty if `rc` says preparing failed.
struct SearchBlocks {
  Statement recent;
  Statement indexed;
};
SearchBlocks prepareSearch(const Connection& db, const QString& expression, const history::HistoryQuery& query,
                           int& rc);

// What a search finds in each line of a block it reads: every word, and the
// nickname and the time the user narrowed it to.
class LineFilter {
 public:
  explicit LineFilter(const history::HistoryQuery& query);
  bool isEmpty() const { return words_.isEmpty(); }
  // The hits in the block a search statement stands on, newest first, up to
  // the query's limit in all.
  void matchingLines(const Statement& row, QList<history::KeptLine>& found) const;

 private:
  bool matches(const BlockLine& line) const;

  const history::HistoryQuery& query_;
  LineWords words_;
};

// False if the connection failed (the page is then empty).
bool readPageAfter(const Connection& db, const history::Conversation& conversation, std::int64_t afterId, int limit,
                   history::HistoryPage& page);
bool readConversations(const Connection& db, QList<history::Conversation>& conversations);

}  // namespace yarnek::storage
