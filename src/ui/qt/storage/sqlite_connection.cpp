#include "ui/qt/storage/sqlite_connection.h"

#include <sqlite3.h>

namespace yarnek::storage {

void Connection::Close::operator()(sqlite3* db) const { sqlite3_close_v2(db); }
void Statement::Finalize::operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }

Connection Connection::open(const QString& path, int flags, int& rc) {
  sqlite3* db = nullptr;
  rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
  Connection connection;
  connection.db_.reset(db);  // closed even when the open failed, as SQLite asks
  if (rc != SQLITE_OK) {
    connection.close();
    return connection;
  }
  sqlite3_extended_result_codes(db, 1);
  return connection;
}

int Connection::exec(const char* sql) const { return sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr); }

Statement Connection::prepare(const char* sql, int& rc) const {
  sqlite3_stmt* stmt = nullptr;
  rc = sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  Statement statement;
  statement.stmt_.reset(stmt);
  return statement;
}

std::int64_t Connection::queryInt(const char* sql, std::int64_t fallback) const {
  int rc = SQLITE_OK;
  Statement statement = prepare(sql, rc);
  if (rc != SQLITE_OK || statement.step() != SQLITE_ROW) return fallback;
  return statement.columnInt(0);
}

QString Connection::queryText(const char* sql) const {
  int rc = SQLITE_OK;
  Statement statement = prepare(sql, rc);
  if (rc != SQLITE_OK || statement.step() != SQLITE_ROW) return {};
  return statement.columnText(0);
}

void Statement::bind(int index, std::int64_t value) { sqlite3_bind_int64(stmt_.get(), index, value); }

void Statement::bind(int index, const QString& value) {
  sqlite3_bind_text16(stmt_.get(), index, value.utf16(), static_cast<int>(value.size() * 2), SQLITE_TRANSIENT);
}

void Statement::bindUtf8(int index, QByteArrayView text) {
  sqlite3_bind_text64(stmt_.get(), index, text.data(), std::uint64_t(text.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void Statement::bindBlob(int index, const void* data, std::size_t size) {
  sqlite3_bind_blob64(stmt_.get(), index, data, size, SQLITE_STATIC);
}

int Statement::step() { return sqlite3_step(stmt_.get()); }

void Statement::reset() {
  sqlite3_reset(stmt_.get());
  sqlite3_clear_bindings(stmt_.get());
}

std::int64_t Statement::columnInt(int index) const { return sqlite3_column_int64(stmt_.get(), index); }

QString Statement::columnText(int index) const {
  const void* text = sqlite3_column_text16(stmt_.get(), index);
  const int bytes = sqlite3_column_bytes16(stmt_.get(), index);
  return QString(reinterpret_cast<const QChar*>(text), bytes / 2);
}

}  // namespace yarnek::storage

namespace yarnek::storage {

QByteArrayView Statement::columnBlob(int index) const {
  const void* data = sqlite3_column_blob(stmt_.get(), index);
  return {static_cast<const char*>(data), sqlite3_column_bytes(stmt_.get(), index)};
}

}  // namespace yarnek::storage
