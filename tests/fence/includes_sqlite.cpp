// Must not compile: SQLite's header is on the system's include path, but the
// history file is the storage's alone.
#include <sqlite3.h>
