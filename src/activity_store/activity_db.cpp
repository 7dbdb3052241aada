#include "activity_store/activity_db.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <array>
#include <system_error>

#include "activity_store/key_file.h"

namespace velka::activity_store {

namespace {

constexpr std::array<std::string_view, 11> kSchema = {
    R"(CREATE TABLE IF NOT EXISTS snapshots (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  ts INTEGER NOT NULL,
  last_seen_at INTEGER NOT NULL,
  sighting_count INTEGER NOT NULL DEFAULT 1,
  app TEXT,
  window_title TEXT,
  url TEXT,
  domain TEXT,
  content TEXT,
  content_hash TEXT NOT NULL,
  focused_name TEXT,
  focused_role TEXT,
  focused_path TEXT,
  duration_ms INTEGER
);)",
    "CREATE INDEX IF NOT EXISTS idx_snapshots_ts ON snapshots(ts);",
    "CREATE INDEX IF NOT EXISTS idx_snapshots_last_seen ON snapshots(last_seen_at);",
    R"(-- Dedup lookup: most recent frame for a given content hash.
CREATE INDEX IF NOT EXISTS idx_snapshots_hash ON snapshots(content_hash, last_seen_at);)",
    R"(CREATE VIRTUAL TABLE IF NOT EXISTS snapshots_fts USING fts5(
  content, window_title, url,
  content='snapshots', content_rowid='id',
  tokenize='porter unicode61'
);)",
    R"(CREATE TRIGGER IF NOT EXISTS snapshots_ai AFTER INSERT ON snapshots BEGIN
  INSERT INTO snapshots_fts(rowid, content, window_title, url)
  VALUES (new.id, new.content, new.window_title, new.url);
END;)",
    R"(CREATE TRIGGER IF NOT EXISTS snapshots_ad AFTER DELETE ON snapshots BEGIN
  INSERT INTO snapshots_fts(snapshots_fts, rowid, content, window_title, url)
  VALUES ('delete', old.id, old.content, old.window_title, old.url);
END;)",
    R"(CREATE TRIGGER IF NOT EXISTS snapshots_au AFTER UPDATE ON snapshots BEGIN
  INSERT INTO snapshots_fts(snapshots_fts, rowid, content, window_title, url)
  VALUES ('delete', old.id, old.content, old.window_title, old.url);
  INSERT INTO snapshots_fts(rowid, content, window_title, url)
  VALUES (new.id, new.content, new.window_title, new.url);
END;)",
    R"(CREATE TABLE IF NOT EXISTS activity_candidates (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  created_at INTEGER NOT NULL,
  text TEXT NOT NULL,
  durable INTEGER NOT NULL DEFAULT 1,
  status TEXT NOT NULL DEFAULT 'pending',
  dedupe_key TEXT NOT NULL UNIQUE
);)",
    "CREATE INDEX IF NOT EXISTS idx_activity_candidates_status "
    "ON activity_candidates(status, created_at);",
    R"(CREATE TABLE IF NOT EXISTS prefs (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);)",
};

constexpr std::string_view kKeyCheckFailed = "sqlcipher key check failed";
// The connection's page cache, in KiB: 64 MiB instead of SQLCipher's 2 MB, so a search over a
// common word finds the full-text index's pages decrypted in memory instead of decrypting them
// again on every search. Pages are cached as they are read; an idle store holds none.
constexpr std::string_view kPageCachePragma = "PRAGMA cache_size = -65536;";

OpenError open_error(std::string_view prefix, std::string_view cause) {
  return OpenError{fmt::format("{}: {}", prefix, cause)};
}

// The key pragma in SQLCipher's raw-key form: the text x'<digits>' as a quoted SQL literal.
std::string key_pragma(std::string_view key) {
  const std::string literal = fmt::format("x'{}'", key);
  std::string quoted;
  for (char c : literal) {
    quoted.push_back(c);
    if (c == '\'') quoted.push_back('\'');
  }
  return fmt::format("PRAGMA key = '{}';", quoted);
}

std::expected<Database, OpenError> key_and_configure(Database db,
                                                     const std::filesystem::path& path) {
  if (!path.has_parent_path()) return std::unexpected(OpenError{"activity db path has no parent"});
  auto key = read_or_create_key(path.parent_path() / kKeyFileName);
  if (!key) return std::unexpected(OpenError{std::move(key.error())});

  if (auto keyed = db.exec(key_pragma(*key)); !keyed) {
    return std::unexpected(open_error("set sqlcipher key", keyed.error()));
  }
  if (auto count = db.query_i64("SELECT count(*) FROM sqlite_master"); !count) {
    OpenError error = open_error(kKeyCheckFailed, count.error());
    error.not_a_database = db.error_code() == SQLITE_NOTADB;
    return std::unexpected(std::move(error));
  }
  if (auto wal = db.exec("PRAGMA journal_mode = WAL;"); !wal) {
    return std::unexpected(open_error("set WAL", wal.error()));
  }
  if (auto synchronous = db.exec("PRAGMA synchronous = NORMAL;"); !synchronous) {
    return std::unexpected(open_error("set synchronous", synchronous.error()));
  }
  if (auto cache = db.exec(kPageCachePragma); !cache) {
    return std::unexpected(open_error("set page cache", cache.error()));
  }
  return db;
}

void remove_quietly(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace

void ActivityStore::close() {
  if (auto db = lock()) (*db)->close();
}

std::expected<void, std::string> migrate_activity_db(ActivityStore& store) {
  auto db = store.lock();
  if (!db) return std::unexpected(std::string(kPoisoned));
  for (std::string_view statement : kSchema) {
    if (auto done = (*db)->exec(statement); !done) {
      return std::unexpected(fmt::format("migrate activity db: {}", done.error()));
    }
  }
  return {};
}

std::expected<std::shared_ptr<ActivityStore>, OpenError> open_keyed_database(
    const std::filesystem::path& path) {
  auto db = Database::open(path);
  if (!db) return std::unexpected(open_error("open activity db", db.error()));
  // A failure below drops the connection before it is answered, so the files can be deleted.
  auto configured = key_and_configure(std::move(*db), path);
  if (!configured) return std::unexpected(std::move(configured.error()));

  auto store = std::make_shared<ActivityStore>(std::move(*configured));
  // The migration's errors carry their "migrate activity db: " prefix already.
  if (auto migrated = migrate_activity_db(*store); !migrated) {
    return std::unexpected(OpenError{std::move(migrated.error())});
  }
  return store;
}

std::expected<std::shared_ptr<ActivityStore>, std::string> open_activity_store_in(
    const std::filesystem::path& activity_dir) {
  std::error_code error;
  std::filesystem::create_directories(activity_dir, error);
  if (error) return std::unexpected(fmt::format("create activity dir: {}", error.message()));

  const std::filesystem::path db_path = activity_dir / kDatabaseFileName;
  auto store = open_keyed_database(db_path);
  if (store) return std::move(*store);
  // Only a file that is no database under this key is discarded; a busy or failing disk is not.
  if (!store.error().not_a_database) return std::unexpected(std::move(store.error().text));

  fmt::print(stderr, "[ActivityStore] {}; resetting local DB\n", store.error().text);
  for (std::string_view extension : {".db", ".db-wal", ".db-shm"}) {
    remove_quietly(std::filesystem::path(db_path).replace_extension(extension));
  }
  auto reopened = open_keyed_database(db_path);
  if (!reopened) return std::unexpected(std::move(reopened.error().text));
  return std::move(*reopened);
}

std::expected<std::shared_ptr<ActivityStore>, std::string> open_activity_store(
    const framework::AppHandle& app) {
  auto data_dir = app.app_data_dir();
  if (!data_dir) return std::unexpected(fmt::format("app_data_dir: {}", data_dir.error()));
  return open_activity_store_in(*data_dir / kActivityFolder);
}

}  // namespace velka::activity_store
