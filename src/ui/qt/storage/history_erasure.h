#pragma once
// What forgetting takes from the file: a conversation, everything, or what
// is older than the user keeps. Each runs inside the writer's transaction,
// in the order the user asked, takes the blocks' words out of the index as
// well, and the writer overwrites what they free (secure_delete, the words
// index rewritten, the log cut back).

#include <cstdint>

namespace yarnek::storage {

class Connection;

// Every line of the conversation with this row id, and its row; the SQLite result code.
int eraseConversation(const Connection& db, std::int64_t conversation);

// Every line and every conversation; the SQLite result code.
int eraseEverything(const Connection& db);

// Every line shown before `shownAt` (ms since the epoch); the SQLite result code.
int eraseShownBefore(const Connection& db, std::int64_t shownAt);

}  // namespace yarnek::storage
