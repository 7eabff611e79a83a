#pragma once
// Owning handles for an SQLite connection and a prepared statement, so that
// every path out of a function (errors included) closes what it opened.

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace yarnek::storage {

class Statement;

class Connection {
 public:
  Connection() = default;
  // Opens `path` with sqlite3_open_v2's `flags`; the result code is in `rc`
  // (the handle is empty unless it is SQLITE_OK).
  static Connection open(const QString& path, int flags, int& rc);

  explicit operator bool() const { return db_ != nullptr; }
  sqlite3* get() const { return db_.get(); }
  void close() { db_.reset(); }

  // Runs statements that return no rows; the result code of the first that fails.
  int exec(const char* sql) const;
  // The first column of the first row of a one-row query, or `fallback`.
  std::int64_t queryInt(const char* sql, std::int64_t fallback = -1) const;
  QString queryText(const char* sql) const;

  Statement prepare(const char* sql, int& rc) const;

 private:
  struct Close {
    void operator()(sqlite3* db) const;
  };
  std::unique_ptr<sqlite3, Close> db_;
};

class Statement {
 public:
  Statement() = default;
  explicit operator bool() const { return stmt_ != nullptr; }

  void bind(int index, std::int64_t value);
  void bind(int index, const QString& value);
  void bindUtf8(int index, QByteArrayView text);
  // The bytes must outlive the statement's next step.
  void bindBlob(int index, const void* data, std::size_t size);
  int step();  // SQLITE_ROW, SQLITE_DONE or the error
  void reset();

  std::int64_t columnInt(int index) const;
  QString columnText(int index) const;
  // Valid until the next step.
  QByteArrayView columnBlob(int index) const;

 private:
  friend class Connection;
  struct Finalize {
    void operator()(sqlite3_stmt* stmt) const;
  };
  std::unique_ptr<sqlite3_stmt, Finalize> stmt_;
};

// SQLite's primary result code (the low byte of an extended one).
inline int primaryCode(int rc) { return rc & 0xff; }

}  // namespace yarnek::storage
