#pragma once
// The tables of the history file and how a file written by an earlier
// version of the program is brought up to this one's.

namespace yarnek::storage {

class Connection;

// PRAGMA user_version of a file this program wrote; 0 is a new file.
inline constexpr int kSchemaVersion = 3;

// Brings the file up to kSchemaVersion in one transaction, reading its
// version inside it (another copy may have just done it). The SQLite result
// code; a file already newer is left as it is.
int migrateSchema(const Connection& db);

}  // namespace yarnek::storage
