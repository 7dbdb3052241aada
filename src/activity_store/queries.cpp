/*
 * Runs the SQL behind the store's snapshot, usage and candidate requests and renders the results
 * as JSON. A request locks the store, builds its parameters and hands them to run_query or
 * run_write, which do the SQLite work and return errors as text. Rows become structs through
 * read_* functions that pick columns by position, so a SELECT list and its reader must change
 * together. The lock is held until the request returns, which keeps other users of the store off
 * the connection while rows are read. The to_json overloads work on finished results and need no
 * lock.
 */
#include "activity_store/queries.h"

#include <fmt/format.h>

#include <initializer_list>
#include <span>

#include "activity_store/fts_query.h"
#include "base/json_text.h"
#include "base/try.h"

namespace velka::activity_store {

namespace {

// read_snapshot takes these 13 columns by index, 0 for id up to 12 for duration_ms. kGetSqlHead
// and kSearchSnapshotsSql give the same order; a column added or moved in one must be added or
// moved in all three and in the reader.
constexpr std::string_view kRecentSql = R"(SELECT id, ts, last_seen_at, sighting_count, app,
  window_title, url, domain, content, focused_name, focused_role, focused_path, duration_ms
FROM snapshots
WHERE last_seen_at >= ?1
ORDER BY last_seen_at DESC
LIMIT ?2)";

// Ends inside the open bracket of IN. get_snapshots appends one placeholder per id and the closing
// bracket, so this text is not a statement by itself.
constexpr std::string_view kGetSqlHead = R"(SELECT id, ts, last_seen_at, sighting_count, app,
  window_title, url, domain, content, focused_name, focused_role, focused_path, duration_ms
FROM snapshots WHERE id IN ()";

// COALESCE lets rows without a duration count as 0: 1200, NULL and 300 sum to 1500, and an app
// with only NULLs gives 0 instead of a NULL that read_app_usage would refuse. Rows without an app
// are left out for the same reason, since that reader demands text. The time filter is on ts,
// while kRecentSql filters on last_seen_at, so the same `since` can select different rows.
constexpr std::string_view kAppUsageSql = R"(SELECT app, SUM(COALESCE(duration_ms, 0)) AS total
FROM snapshots
WHERE ts >= ?1 AND app IS NOT NULL
GROUP BY app
ORDER BY total DESC)";

constexpr std::string_view kListCandidatesSql =
    R"(SELECT id, created_at, text, durable, status, dedupe_key
FROM activity_candidates
ORDER BY created_at DESC)";

constexpr std::string_view kListCandidatesByStatusSql =
    R"(SELECT id, created_at, text, durable, status, dedupe_key
FROM activity_candidates
WHERE status = ?1
ORDER BY created_at DESC)";

// On a uniqueness conflict OR IGNORE skips the row without an error, which leaves a change count
// of 0 for insert_candidate to read. The status is a literal, so ?4 is the dedupe key.
constexpr std::string_view kInsertCandidateSql = R"(INSERT OR IGNORE INTO activity_candidates
(created_at, text, durable, status, dedupe_key)
VALUES (?1, ?2, ?3, 'pending', ?4))";

constexpr std::string_view kSetCandidateStatusSql =
    "UPDATE activity_candidates SET status = ?1 WHERE id = ?2";

// Prepares, binds and steps one statement, reading every row; the texts name the operation.
template <typename Row>
using RowReader = std::expected<Row, std::string> (*)(const Statement&);

// The result is all or nothing: a failure at a later row drops the rows already read. The first
// word of the error tells the stage, "prepare" for compiling, "query" for binding and "collect"
// for stepping or reading a row.
template <typename Row>
std::expected<std::vector<Row>, std::string> run_query(Database& db, std::string_view operation,
                                                       std::string_view sql,
                                                       std::span<const SqlValue> params,
                                                       RowReader<Row> read) {
  auto statement = Statement::prepare(db, sql);
  if (!statement) {
    return std::unexpected(fmt::format("prepare {}: {}", operation, statement.error()));
  }
  // SQLite numbers parameters from 1, so params[0] goes to ?1. Plain ? placeholders are numbered
  // from left to right, so the list built by get_snapshots binds through the same loop.
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (auto bound = statement->bind(static_cast<int>(i + 1), params[i]); !bound) {
      return std::unexpected(fmt::format("query {}: {}", operation, bound.error()));
    }
  }
  std::vector<Row> rows;
  for (;;) {
    // The step must come before the read, because the column readers work on the row that the
    // latest step made current.
    auto more = statement->step();
    if (!more) return std::unexpected(fmt::format("collect {}: {}", operation, more.error()));
    // Running out of rows is the normal end; a query that matches nothing returns an empty vector,
    // not an error.
    if (!*more) return rows;
    auto row = read(*statement);
    if (!row) return std::unexpected(fmt::format("collect {}: {}", operation, row.error()));
    rows.push_back(std::move(*row));
  }
}

// Runs one writing statement; its only error text is `failure`.
std::expected<void, std::string> run_write(Database& db, std::string_view failure,
                                           std::string_view sql,
                                           std::initializer_list<SqlValue> params) {
  auto fail = [&](const std::string& error) {
    return std::unexpected(fmt::format("{}: {}", failure, error));
  };
  auto statement = Statement::prepare(db, sql);
  if (!statement) return fail(statement.error());
  int index = 0;
  for (const SqlValue& param : params) {
    if (auto bound = statement->bind(++index, param); !bound) return fail(bound.error());
  }
  // One step is enough because an INSERT or UPDATE that returns no rows runs to completion in it.
  // The row flag it answers is therefore ignored and only failure matters.
  if (auto done = statement->step(); !done) return fail(done.error());
  return {};
}

// The optional readers turn NULL into an empty optional, while NULL in one of the first four
// columns is an error that run_query reports under "collect".
std::expected<ActivitySnapshot, std::string> read_snapshot(const Statement& row) {
  ActivitySnapshot snapshot;
  snapshot.id = VELKA_TRY(row.integer(0));
  snapshot.ts = VELKA_TRY(row.integer(1));
  snapshot.last_seen_at = VELKA_TRY(row.integer(2));
  snapshot.sighting_count = VELKA_TRY(row.integer(3));
  snapshot.app = VELKA_TRY(row.optional_text(4));
  snapshot.window_title = VELKA_TRY(row.optional_text(5));
  snapshot.url = VELKA_TRY(row.optional_text(6));
  snapshot.domain = VELKA_TRY(row.optional_text(7));
  snapshot.content = VELKA_TRY(row.optional_text(8));
  snapshot.focused_name = VELKA_TRY(row.optional_text(9));
  snapshot.focused_role = VELKA_TRY(row.optional_text(10));
  snapshot.focused_path = VELKA_TRY(row.optional_text(11));
  snapshot.duration_ms = VELKA_TRY(row.optional_integer(12));
  return snapshot;
}

std::expected<ActivityCandidate, std::string> read_candidate(const Statement& row) {
  ActivityCandidate candidate;
  candidate.id = VELKA_TRY(row.integer(0));
  candidate.created_at = VELKA_TRY(row.integer(1));
  candidate.text = VELKA_TRY(row.text(2));
  // Any nonzero integer reads as true; insert_candidate stores 1 or 0.
  candidate.durable = VELKA_TRY(row.integer(3)) != 0;
  candidate.status = VELKA_TRY(row.text(4));
  candidate.dedupe_key = VELKA_TRY(row.text(5));
  return candidate;
}

std::expected<AppUsage, std::string> read_app_usage(const Statement& row) {
  AppUsage usage;
  usage.app = VELKA_TRY(row.text(0));
  usage.total_ms = VELKA_TRY(row.integer(1));
  return usage;
}

// Expects the key to be written already, and writes an explicit null for a missing value so that
// the key still has one.
void write_optional_i64(base::JsonWriter& writer, const std::optional<std::int64_t>& value) {
  if (value) {
    writer.i64(*value);
  } else {
    writer.null();
  }
}

}  // namespace

std::expected<std::vector<ActivitySnapshot>, std::string> recent_snapshots(ActivityStore& store,
                                                                           std::int64_t since,
                                                                           std::int64_t limit) {
  auto db = store.lock();
  if (!db) return std::unexpected(std::string(kPoisoned));
  const SqlValue params[] = {since, limit};
  return run_query(**db, "recent", kRecentSql, params, read_snapshot);
}

std::expected<std::vector<ActivitySnapshot>, std::string> search_snapshots(ActivityStore& store,
                                                                           std::string_view query,
                                                                           std::int64_t limit) {
  auto db = store.lock();
  if (!db) return std::unexpected(std::string(kPoisoned));
  const std::string match = fts_match_text(query);
  // A query that yields no match text gives an empty list without running SQL. The lock check
  // comes first, so an unusable store is still reported for such a query.
  if (match.empty()) return std::vector<ActivitySnapshot>{};
  // The parameter is a view into `match`, which must stay alive until run_query has bound it.
  const SqlValue params[] = {std::string_view(match), limit};
  return run_query(**db, "search", kSearchSnapshotsSql, params, read_snapshot);
}

std::expected<std::vector<ActivitySnapshot>, std::string> get_snapshots(
    ActivityStore& store, const std::vector<std::int64_t>& ids) {
  // Returns before the lock is taken, so an empty request succeeds whatever state the store is in.
  if (ids.empty()) return std::vector<ActivitySnapshot>{};
  std::string sql(kGetSqlHead);
  std::vector<SqlValue> params;
  params.reserve(ids.size());
  for (std::int64_t id : ids) {
    // `params` is empty just for the first id, so only later ones get a comma: ids 7 and 9 give
    // "IN (?,?)" with 7 and 9 bound in that order. The ids never enter the SQL text. More ids than
    // SQLite's parameter limit make the prepare fail.
    sql += params.empty() ? "?" : ",?";
    params.emplace_back(id);
  }
  sql += ')';
  auto db = store.lock();
  if (!db) return std::unexpected(std::string(kPoisoned));
  return run_query(**db, "get", sql, params, read_snapshot);
}

std::expected<std::vector<AppUsage>, std::string> app_usage_since(ActivityStore& store,
                                                                  std::int64_t since) {
  auto db = store.lock();
  if (!db) return std::unexpected(std::string(kPoisoned));
  const SqlValue params[] = {since};
  return run_query(**db, "app_usage", kAppUsageSql, params, read_app_usage);
}

std::expected<std::vector<ActivityCandidate>, std::string> list_candidates(
    ActivityStore& store, const std::optional<std::string>& status) {
  auto db = store.lock();
  if (!db) return std::unexpected(std::string(kPoisoned));
  // Without a status the unfiltered statement runs, which has no placeholder and so gets an empty
  // parameter list.
  if (!status) return run_query(**db, "list", kListCandidatesSql, {}, read_candidate);
  const SqlValue params[] = {std::string_view(*status)};
  return run_query(**db, "list", kListCandidatesByStatusSql, params, read_candidate);
}

std::expected<bool, std::string> insert_candidate(ActivityStore& store, std::int64_t created_at,
                                                  std::string_view text, bool durable,
                                                  std::string_view dedupe_key) {
  auto db = store.lock();
  if (!db) return std::unexpected(std::string(kPoisoned));
  const std::int64_t durable_flag = durable ? 1 : 0;
  if (auto done = run_write(**db, "insert candidate", kInsertCandidateSql,
                            {created_at, text, durable_flag, dedupe_key});
      !done) {
    return std::unexpected(std::move(done.error()));
  }
  // The change count belongs to the connection, so it is read while the lock is still held;
  // another write in between would replace it. One inserted row gives true, an ignored duplicate 0
  // and so false.
  return (*db)->changes() > 0;
}

std::expected<void, std::string> set_candidate_status(ActivityStore& store, std::int64_t id,
                                                      std::string_view status) {
  auto db = store.lock();
  if (!db) return std::unexpected(std::string(kPoisoned));
  // An id that matches no row still counts as success, because the change count is not looked at.
  return run_write(**db, "set candidate status", kSetCandidateStatusSql, {status, id});
}

// Missing optional fields are passed to the writer as well, so every object carries the same keys
// in the same order.
std::string to_json(const std::vector<ActivitySnapshot>& snapshots) {
  base::JsonWriter writer;
  writer.begin_array();
  for (const auto& s : snapshots) {
    writer.begin_object();
    writer.key("id").i64(s.id).key("ts").i64(s.ts).key("lastSeenAt").i64(s.last_seen_at);
    writer.key("sightingCount").i64(s.sighting_count);
    writer.key("app").optional_string(s.app).key("windowTitle").optional_string(s.window_title);
    writer.key("url").optional_string(s.url).key("domain").optional_string(s.domain);
    writer.key("content").optional_string(s.content);
    writer.key("focusedName").optional_string(s.focused_name);
    writer.key("focusedRole").optional_string(s.focused_role);
    writer.key("focusedPath").optional_string(s.focused_path);
    write_optional_i64(writer.key("durationMs"), s.duration_ms);
    writer.end_object();
  }
  return writer.end_array().take();
}

std::string to_json(const std::vector<ActivityCandidate>& candidates) {
  base::JsonWriter writer;
  writer.begin_array();
  for (const auto& c : candidates) {
    writer.begin_object()
        .key("id")
        .i64(c.id)
        .key("createdAt")
        .i64(c.created_at)
        .key("text")
        .string(c.text)
        .key("durable")
        .boolean(c.durable)
        .key("status")
        .string(c.status)
        .key("dedupeKey")
        .string(c.dedupe_key)
        .end_object();
  }
  return writer.end_array().take();
}

// Each entry is a two-element array, not an object: "Editor" with 1500 ms becomes ["Editor",1500]
// inside the outer array.
std::string to_json(const std::vector<AppUsage>& usage) {
  base::JsonWriter writer;
  writer.begin_array();
  for (const auto& entry : usage) {
    writer.begin_array().string(entry.app).i64(entry.total_ms).end_array();
  }
  return writer.end_array().take();
}

}  // namespace velka::activity_store
