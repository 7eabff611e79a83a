// Must not compile: Qt's include folder holds Qt SQL, but the history file is
// the storage's alone.
#include <QtSql/QSqlDatabase>
