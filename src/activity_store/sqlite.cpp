/*
 * Wraps the SQLite C interface in two move-only owners, one for a connection and one for a
 * prepared statement, and turns result codes into std::expected values with the engine's message.
 * A statement is prepared, bound, stepped and then read column by column, and it is finalized when
 * its owner goes away. Each Statement points back to its Database for error texts, so the Database
 * must stay alive and in place while statements use it. The column readers check the stored type
 * before reading, so SQLite's silent conversions don't happen.
 */
#include "activity_store/sqlite.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <climits>
#include <utility>

#include "base/utf8.h"

namespace velka::activity_store {

namespace {

std::string_view kind_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "integer";
    case SQLITE_FLOAT:
      return "real";
    case SQLITE_TEXT:
      return "text";
    case SQLITE_BLOB:
      return "blob";
    default:
      return "null";
  }
}

}  // namespace

std::expected<Database, std::string> Database::open(const std::filesystem::path& path) {
  sqlite3* db = nullptr;
  const int flags =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // SQLite usually hands out a connection even when opening fails, and that connection must
    // still be closed. Its message is copied first because the text belongs to the connection.
    // Without a connection only the code can be translated.
    std::string error = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    return std::unexpected(std::move(error));
  }
  return Database(db);
}

Database::Database(Database&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Database& Database::operator=(Database&& other) noexcept {
  if (this != &other) {
    // The connection held so far is closed before the new one is taken over; the self-assignment
    // test keeps this from closing the very handle being moved.
    sqlite3_close(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

// Closing a null handle does nothing, so this also suits a moved-from or already closed object.
// sqlite3_close refuses while statements are unfinalized, so they must be gone by now.
Database::~Database() { sqlite3_close(db_); }

void Database::close() {
  // Unlike sqlite3_close, this accepts unfinalized statements and puts off the real closing until
  // the last is finalized. The null handle then makes prepare and exec answer kClosed.
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

std::expected<void, std::string> Database::exec(std::string_view sql) {
  if (db_ == nullptr) return std::unexpected(std::string(kClosed));
  // sqlite3_exec needs a terminating zero, which a string_view does not promise.
  std::string statement(sql);
  if (sqlite3_exec(db_, statement.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    return std::unexpected(error_message());
  }
  return {};
}

// Rows after the first are never stepped to, and a query without rows is an error instead of 0.
std::expected<std::int64_t, std::string> Database::query_i64(std::string_view sql) {
  auto statement = Statement::prepare(*this, sql);
  if (!statement) return std::unexpected(std::move(statement.error()));
  auto row = statement->step();
  if (!row) return std::unexpected(std::move(row.error()));
  if (!*row) return std::unexpected("query returned no rows");
  return statement->integer(0);
}

// The low byte of an extended code is its primary code: SQLITE_BUSY_SNAPSHOT, 517, becomes 5,
// SQLITE_BUSY.
int Database::error_code() const { return sqlite3_errcode(db_) & 0xff; }

std::string Database::error_message() const { return sqlite3_errmsg(db_); }

std::int64_t Database::changes() const { return sqlite3_changes64(db_); }

std::expected<Statement, std::string> Statement::prepare(Database& db, std::string_view sql) {
  if (db.handle() == nullptr) return std::unexpected(std::string(kClosed));
  // The length is passed as an int below, so a longer text must be refused before the cast.
  if (sql.size() > INT_MAX) return std::unexpected("statement too long");
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) !=
      SQLITE_OK) {
    return std::unexpected(db.error_message());
  }
  return Statement(db, stmt);
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement::~Statement() { sqlite3_finalize(stmt_); }

std::expected<void, std::string> Statement::bind(int index, SqlValue value) {
  int rc = SQLITE_OK;
  if (const auto* number = std::get_if<std::int64_t>(&value)) {
    rc = sqlite3_bind_int64(stmt_, index, *number);
  } else {
    const auto text = std::get<std::string_view>(value);
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's view need not outlive
    // this call.
    rc = sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }
  if (rc != SQLITE_OK) return std::unexpected(db_->error_message());
  return {};
}

std::expected<bool, std::string> Statement::step() {
  switch (sqlite3_step(stmt_)) {
    case SQLITE_ROW:
      return true;
    case SQLITE_DONE:
      return false;
    default:
      return std::unexpected(db_->error_message());
  }
}

std::string Statement::wrong_kind(int column, std::string_view expected) const {
  return fmt::format("column {} ({}): expected {}, found {}", column,
                     sqlite3_column_name(stmt_, column), expected,
                     kind_name(sqlite3_column_type(stmt_, column)));
}

std::expected<std::int64_t, std::string> Statement::integer(int column) const {
  // sqlite3_column_int64 would quietly convert, giving 0 for NULL and 12 for the text "12"; the
  // type test turns both into errors.
  if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) {
    return std::unexpected(wrong_kind(column, "integer"));
  }
  return sqlite3_column_int64(stmt_, column);
}

std::expected<std::optional<std::int64_t>, std::string> Statement::optional_integer(
    int column) const {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
  auto value = integer(column);
  if (!value) return std::unexpected(std::move(value.error()));
  return *value;
}

std::expected<std::string, std::string> Statement::text(int column) const {
  if (sqlite3_column_type(stmt_, column) != SQLITE_TEXT) {
    return std::unexpected(wrong_kind(column, "text"));
  }
  // The text is fetched before its size so that the size describes that same UTF-8 form. Copying
  // by length keeps embedded zero bytes, and the copy outlives the next step, which invalidates
  // the pointer.
  const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  std::string value(bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
  if (!base::is_valid_utf8(value)) {
    return std::unexpected(fmt::format("column {} ({}): invalid UTF-8 text", column,
                                       sqlite3_column_name(stmt_, column)));
  }
  return value;
}

std::expected<std::optional<std::string>, std::string> Statement::optional_text(int column) const {
  if (sqlite3_column_type(stmt_, column) == SQLITE_NULL) return std::nullopt;
  auto value = text(column);
  if (!value) return std::unexpected(std::move(value.error()));
  return std::move(*value);
}

}  // namespace velka::activity_store
