// A thin owner of one SQLCipher connection and its prepared statements. Errors carry the engine's
// own text; the engine's code stays readable on the connection for callers that decide on it.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace velka::activity_store {

inline constexpr std::string_view kClosed = "activity db closed";

class Database {
 public:
  // Opens read-write, creating the file, with URI names and without the engine's own mutex:
  // callers serialise every use.
  static std::expected<Database, std::string> open(const std::filesystem::path& path);

  Database(Database&& other) noexcept;
  Database& operator=(Database&& other) noexcept;
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  // Closes the connection; the last one to a database in WAL mode first writes the log into the
  // database file. Later statements fail with kClosed.
  void close();

  // Runs one or more statements, dropping any rows they give.
  std::expected<void, std::string> exec(std::string_view sql);
  // Runs one statement and answers its first row's first column as an integer.
  std::expected<std::int64_t, std::string> query_i64(std::string_view sql);

  // The engine's primary result code and text of the connection's last failure.
  int error_code() const;
  std::string error_message() const;
  // Rows changed by the last INSERT, UPDATE or DELETE.
  std::int64_t changes() const;

  sqlite3* handle() const { return db_; }

 private:
  explicit Database(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

using SqlValue = std::variant<std::int64_t, std::string_view>;

class Statement {
 public:
  static std::expected<Statement, std::string> prepare(Database& db, std::string_view sql);

  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Binds parameter `index` (1-based).
  std::expected<void, std::string> bind(int index, SqlValue value);
  // One step: true when a row is ready, false when the statement is done.
  std::expected<bool, std::string> step();

  // Readers of the current row; each refuses a stored value of another kind with an error naming
  // the column. NULL is refused except by the optional readers.
  std::expected<std::int64_t, std::string> integer(int column) const;
  std::expected<std::optional<std::int64_t>, std::string> optional_integer(int column) const;
  std::expected<std::string, std::string> text(int column) const;
  std::expected<std::optional<std::string>, std::string> optional_text(int column) const;

 private:
  Statement(Database& db, sqlite3_stmt* stmt) : db_(&db), stmt_(stmt) {}
  std::string wrong_kind(int column, std::string_view expected) const;

  Database* db_;
  sqlite3_stmt* stmt_;
};

}  // namespace velka::activity_store
