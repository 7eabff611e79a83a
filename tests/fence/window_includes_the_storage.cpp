// Must not compile: the History window asks the store through the history's
// interface, and never sees the storage that holds the database.
#include "ui/qt/storage/sqlite_connection.h"
