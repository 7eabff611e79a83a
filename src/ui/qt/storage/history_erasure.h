#pragma once
// Erasures beyond one conversation's: everything, or what is older than the
// user keeps. Each runs inside the writer's transaction, in the order the
// user asked, and the writer overwrites what they free (secure_delete, the
// words index rewritten, the log cut back).

#include <cstdint>

namespace yarnek::storage {

class Connection;

// Every line and every conversation; the SQLite result code.
int eraseEverything(const Connection& db);

// Every line shown before `shownAt` (ms since the epoch); the SQLite result code.
int eraseShownBefore(const Connection& db, std::int64_t shownAt);

}  // namespace yarnek::storage
