#pragma once
// The history file in the user's data folder: making the folder and the file
// the user's alone, opening it for the writer or a reader, and moving a
// damaged file out of the way.

#include "history/history_condition.h"
#include "ui/qt/storage/sqlite_connection.h"
#include "ui/qt/storage/store_settings.h"

#include <QString>

namespace yarnek::storage {

QString historyFilePath(const QString& folder);

struct OpenedFile {
  Connection db;  // empty when the file could not be opened
  // Writing, or what stops it: NewerVersion comes with a read-only handle.
  history::HistoryCondition condition = history::HistoryCondition::Writing;
  bool movedAside = false;  // a damaged file was moved aside on the way
};

// Opens the file for writing, in WAL mode and at this program's schema,
// making the folder (0700) and the file (0600) first.
OpenedFile openForWriting(const QString& folder, const StoreSettings& settings);

// A read-only connection to the file, empty when there is none yet.
Connection openForReading(const QString& folder, const StoreSettings& settings);

// What a failed SQLite call means to the user; MovedAside for a damaged file.
history::HistoryCondition conditionOf(int rc);

// Renames the file, with its -wal and -shm, to one named after the moment, so
// that nothing in it is lost and a new file can start. False if it could not.
bool moveAside(const QString& folder);

}  // namespace yarnek::storage
