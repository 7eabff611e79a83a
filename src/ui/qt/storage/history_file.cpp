#include "ui/qt/storage/history_file.h"

#include "ui/qt/storage/history_schema.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace yarnek::storage {

using history::HistoryCondition;

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;
const char* const kCompanions[] = {"-wal", "-shm"};

// SQLite makes the -wal and -shm files with the database file's mode, so a
// file made 0600 before SQLite first opens it keeps all three the user's alone.
bool makePrivateFile(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kFileMode);
  if (fd < 0) return false;
  const bool ok = ::fchmod(fd, kFileMode) == 0;
  ::close(fd);
  for (const char* companion : kCompanions) {
    ::chmod((name + companion).constData(), kFileMode);  // absent companions are fine
  }
  return ok;
}

bool makePrivateFolder(const QString& folder) {
  if (!QDir().mkpath(folder)) return false;
  return ::chmod(QFile::encodeName(folder).constData(), kFolderMode) == 0;
}

int applySettings(const Connection& db, const StoreSettings& settings) {
  sqlite3_busy_timeout(db.get(), static_cast<int>(settings.busyTimeout.count()));
  // In WAL mode with NORMAL a commit is in the log as soon as it is made:
  // a killed program loses nothing committed, and the store commits at most
  // every commitInterval while lines come. The log is synced at each
  // checkpoint, not at each commit, so a power loss (or the system's crash)
  // can take the commits since the last checkpoint, at most a few MiB of
  // lines, and never damages the file. Deleted lines are overwritten, not
  // just unlinked. The log is cut back after checkpoints so that a flood
  // does not leave a large file behind; the writer appends, so a small page
  // cache is enough.
  const std::string pragmas = "PRAGMA synchronous = NORMAL; PRAGMA secure_delete = ON;"
                              "PRAGMA journal_size_limit = 4194304; PRAGMA cache_size = -1024;" +
                              (settings.maxPageCount > 0
                                   ? "PRAGMA max_page_count = " + std::to_string(settings.maxPageCount) + ";"
                                   : std::string());
  return db.exec(pragmas.c_str());
}

// The first call that reads the file finds a file that is not a database,
// or whose schema is damaged.
int readVersion(const Connection& db, std::int64_t& version) {
  int rc = SQLITE_OK;
  Statement statement = db.prepare("PRAGMA user_version", rc);
  if (rc != SQLITE_OK) return rc;
  rc = statement.step();
  if (rc != SQLITE_ROW) return rc;
  version = statement.columnInt(0);
  // The schema is read when a statement is prepared against it.
  Statement schema = db.prepare("SELECT count(*) FROM sqlite_schema", rc);
  return rc != SQLITE_OK ? rc : (schema.step() == SQLITE_ROW ? SQLITE_OK : sqlite3_errcode(db.get()));
}

OpenedFile openOnce(const QString& folder, const StoreSettings& settings) {
  OpenedFile opened;
  const QString path = historyFilePath(folder);
  if (!makePrivateFolder(folder) || !makePrivateFile(path)) {
    opened.condition = HistoryCondition::Unwritable;
    return opened;
  }
  int rc = SQLITE_OK;
  opened.db = Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, rc);
  std::int64_t version = 0;
  if (rc == SQLITE_OK) rc = applySettings(opened.db, settings);
  if (rc == SQLITE_OK) rc = readVersion(opened.db, version);
  if (rc == SQLITE_OK && version > kSchemaVersion) {
    // A newer program knows what its tables mean; this one only reads them.
    opened.db = Connection::open(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, rc);
    if (rc == SQLITE_OK) sqlite3_busy_timeout(opened.db.get(), static_cast<int>(settings.busyTimeout.count()));
    opened.condition = HistoryCondition::NewerVersion;
    return opened;
  }
  if (rc == SQLITE_OK && opened.db.queryText("PRAGMA journal_mode = WAL") != QLatin1String("wal")) {
    rc = sqlite3_errcode(opened.db.get());
    if (rc == SQLITE_OK) rc = SQLITE_BUSY;  // another copy holds the file in rollback mode
  }
  if (rc == SQLITE_OK) rc = migrateSchema(opened.db);
  if (rc != SQLITE_OK) {
    opened.db.close();
    opened.condition = conditionOf(rc);
  }
  return opened;
}

}  // namespace

QString historyFilePath(const QString& folder) { return folder + QStringLiteral("/history.sqlite3"); }

HistoryCondition conditionOf(int rc) {
  switch (primaryCode(rc)) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return HistoryCondition::MovedAside;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return HistoryCondition::Locked;
    case SQLITE_FULL:
      return HistoryCondition::DiskFull;
    default:
      return HistoryCondition::Unwritable;
  }
}

bool moveAside(const QString& folder) {
  const QString path = historyFilePath(folder);
  const QString aside =
      path + QStringLiteral(".damaged-") + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz"));
  if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0) return false;
  for (const char* companion : kCompanions) {
    ::rename(QFile::encodeName(path + QLatin1String(companion)).constData(),
             QFile::encodeName(aside + QLatin1String(companion)).constData());
  }
  return true;
}

OpenedFile openForWriting(const QString& folder, const StoreSettings& settings) {
  OpenedFile opened = openOnce(folder, settings);
  if (opened.condition != HistoryCondition::MovedAside) return opened;
  if (!moveAside(folder)) {
    opened.condition = HistoryCondition::Unwritable;
    return opened;
  }
  opened = openOnce(folder, settings);
  opened.movedAside = true;
  return opened;
}

Connection openForReading(const QString& folder, const StoreSettings& settings) {
  int rc = SQLITE_OK;
  Connection db = Connection::open(historyFilePath(folder), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, rc);
  if (rc == SQLITE_OK) sqlite3_busy_timeout(db.get(), static_cast<int>(settings.busyTimeout.count()));
  return db;
}

}  // namespace yarnek::storage
