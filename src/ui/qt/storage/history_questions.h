#pragma once
// The reader's questions beyond a page back: a page forward, the
// conversations there are, and a search narrowed by the user's filters. Each
// runs on the reader's connection, on the reader's thread.

#include "history/history_store.h"

#include <QList>

#include <cstdint>

namespace yarnek::storage {

class Connection;
class Statement;

// The columns readLine reads, for a query on line joined with conversation.
extern const char* const kLineColumns;
history::KeptLine readLine(const Statement& row);

// The search as a statement ready to step, bound to `expression` (the
// query's words, see wordsExpression) and to the query's filters.
Statement prepareSearch(const Connection& db, const QString& expression, const history::HistoryQuery& query,
                        int& rc);

// False if the connection failed (the page is then empty).
bool readPageAfter(const Connection& db, const history::Conversation& conversation, std::int64_t afterId, int limit,
                   history::HistoryPage& page);
bool readConversations(const Connection& db, QList<history::Conversation>& conversations);

}  // namespace yarnek::storage
