#include "ui/qt/storage/history_erasure.h"

#include "ui/qt/storage/sqlite_connection.h"

#include <sqlite3.h>

namespace yarnek::storage {

int eraseEverything(const Connection& db) {
  // The deletion trigger takes each line out of the words index too.
  return db.exec("DELETE FROM line; DELETE FROM conversation;");
}

int eraseShownBefore(const Connection& db, std::int64_t shownAt) {
  int rc = SQLITE_OK;
  Statement lines = db.prepare("DELETE FROM line WHERE shown_at < ?", rc);
  if (rc != SQLITE_OK) return rc;
  lines.bind(1, shownAt);
  rc = lines.step();
  // The conversations stay: the writer knows them by id, and an emptied one
  // lists as nothing (it has no lines) until it has lines again.
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

}  // namespace yarnek::storage
