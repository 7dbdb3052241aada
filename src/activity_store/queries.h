// What the pages can ask of the activity database besides the preferences: snapshots (recent,
// searched, by id), time per application, and memory candidates.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "activity_store/activity_db.h"

namespace velka::activity_store {

struct ActivitySnapshot {
  std::int64_t id = 0;
  std::int64_t ts = 0;
  std::int64_t last_seen_at = 0;
  std::int64_t sighting_count = 0;
  std::optional<std::string> app;
  std::optional<std::string> window_title;
  std::optional<std::string> url;
  std::optional<std::string> domain;
  std::optional<std::string> content;
  std::optional<std::string> focused_name;
  std::optional<std::string> focused_role;
  std::optional<std::string> focused_path;
  std::optional<std::int64_t> duration_ms;
  bool operator==(const ActivitySnapshot&) const = default;
};

struct ActivityCandidate {
  std::int64_t id = 0;
  std::int64_t created_at = 0;
  std::string text;
  bool durable = true;
  std::string status;
  std::string dedupe_key;
  bool operator==(const ActivityCandidate&) const = default;
};

// One application and its summed time in milliseconds.
struct AppUsage {
  std::string app;
  std::int64_t total_ms = 0;
  bool operator==(const AppUsage&) const = default;
};

// The search for the FTS5 match text `?1`, best first. It ranks the matches on the index alone
// and reads only the rows of the best `?2`: joining every match with its row before ranking reads
// each matching row's pages (most of the table for a common word). Every indexed rowid has its
// row (the triggers keep the index in step), so the answer is the same rows in the same order.
inline constexpr std::string_view kSearchSnapshotsSql =
    R"(SELECT s.id, s.ts, s.last_seen_at, s.sighting_count,
  s.app, s.window_title, s.url, s.domain, s.content, s.focused_name, s.focused_role,
  s.focused_path, s.duration_ms
FROM (
  SELECT rowid AS id, bm25(snapshots_fts) AS score
  FROM snapshots_fts
  WHERE snapshots_fts MATCH ?1
  ORDER BY score ASC
  LIMIT ?2
) r
JOIN snapshots s ON s.id = r.id
ORDER BY r.score ASC)";

// Rows last seen at or after `since`, newest first, at most `limit`.
std::expected<std::vector<ActivitySnapshot>, std::string> recent_snapshots(ActivityStore& store,
                                                                           std::int64_t since,
                                                                           std::int64_t limit);
// Rows matching every word of `query` as a prefix, best first, at most `limit`.
std::expected<std::vector<ActivitySnapshot>, std::string> search_snapshots(ActivityStore& store,
                                                                           std::string_view query,
                                                                           std::int64_t limit);
// The rows with these ids, in the engine's order, each once.
std::expected<std::vector<ActivitySnapshot>, std::string> get_snapshots(
    ActivityStore& store, const std::vector<std::int64_t>& ids);
// Time per application over snapshots taken at or after `since`, largest first.
std::expected<std::vector<AppUsage>, std::string> app_usage_since(ActivityStore& store,
                                                                  std::int64_t since);
// Candidates with `status` (all without one), newest first.
std::expected<std::vector<ActivityCandidate>, std::string> list_candidates(
    ActivityStore& store, const std::optional<std::string>& status);
// Adds a pending candidate; false when one with `dedupe_key` exists (it stays as it was).
std::expected<bool, std::string> insert_candidate(ActivityStore& store, std::int64_t created_at,
                                                  std::string_view text, bool durable,
                                                  std::string_view dedupe_key);
std::expected<void, std::string> set_candidate_status(ActivityStore& store, std::int64_t id,
                                                      std::string_view status);

std::string to_json(const std::vector<ActivitySnapshot>& snapshots);
std::string to_json(const std::vector<ActivityCandidate>& candidates);
std::string to_json(const std::vector<AppUsage>& usage);

}  // namespace velka::activity_store
