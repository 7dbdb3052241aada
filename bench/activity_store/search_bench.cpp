// Full-text search latency over 100,000 snapshots (VELKA_SEARCH_BENCH_SNAPSHOTS sets another
// count) with the command's default limit of 20, next to its anchor: the same search statement
// run through the plain SQLite C API on an unencrypted copy of the same database (the same FTS5
// index, the same page cache size). Queries are drawn from the corpus's own words, distinct within
// each kind: common words (the 20 in most snapshots), mid words (ranks 200 to 2,000 by
// snapshots), rare words (among the 2,000 in fewest), two words and eight-word sentences drawn
// with the corpus's frequencies, and real three-letter prefixes. Each query runs cold (the
// connection's page cache emptied first; the files stay in the system's cache) and then warm, on
// the store and on the anchor in turn, which goes first alternating from query to query. For each
// kind it prints the median and the 99th percentile of both and their ratios, and checks that the
// store, the anchor and the statement that ranks every match with its whole row answer the same
// rows in the same order.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "activity_store/fts_query.h"
#include "activity_store/queries.h"
#include "corpus.h"

namespace velka::activity_store::bench {
namespace {

constexpr std::size_t kDefaultCorpusSize = 100'000;
constexpr std::size_t kQueriesPerKind = 100;
constexpr std::size_t kCommonWords = 20;
constexpr std::int64_t kLimit = 20;

// Every match joined with its row, then ranked: the same answer by another plan.
constexpr std::string_view kWholeRowRankingSql = R"(SELECT s.id
FROM snapshots_fts f
JOIN snapshots s ON s.id = f.rowid
WHERE snapshots_fts MATCH ?1
ORDER BY bm25(snapshots_fts) ASC
LIMIT ?2)";
constexpr std::string_view kCountSql =
    "SELECT count(*) FROM snapshots_fts WHERE snapshots_fts MATCH ?1";

void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

std::size_t corpus_size() {
  const char* size = std::getenv("VELKA_SEARCH_BENCH_SNAPSHOTS");
  if (size == nullptr) return kDefaultCorpusSize;
  const long long parsed = std::atoll(size);
  if (parsed <= 0) fail("VELKA_SEARCH_BENCH_SNAPSHOTS is not a positive count");
  return static_cast<std::size_t>(parsed);
}

struct QueryKind {
  const char* name;
  std::vector<std::string> queries;
};

// The vocabulary's indexes, most documents first.
std::vector<std::size_t> by_document_frequency(const Corpus& corpus) {
  std::vector<std::size_t> order(Words::kVocabularySize);
  std::iota(order.begin(), order.end(), 0);
  std::ranges::stable_sort(order, std::greater{},
                           [&](std::size_t i) { return corpus.document_frequency[i]; });
  return order;
}

// Up to `count` distinct queries from `draw`; gives up on a kind with fewer than that.
std::vector<std::string> distinct(std::size_t count, const std::function<std::string()>& draw) {
  std::set<std::string> seen;
  std::vector<std::string> queries;
  for (std::size_t attempt = 0; queries.size() < count && attempt < count * 100; ++attempt) {
    std::string query = draw();
    if (seen.insert(query).second) queries.push_back(std::move(query));
  }
  return queries;
}

std::vector<QueryKind> query_kinds(Corpus& corpus) {
  const auto order = by_document_frequency(corpus);
  Words& words = corpus.words;
  std::mt19937 pick(11);
  const auto ranked = [&](std::size_t first_rank, std::size_t end_rank) {
    return [&, first_rank, end_rank] {
      std::uniform_int_distribution<std::size_t> rank(first_rank, end_rank - 1);
      return words.at(order[rank(pick)]);
    };
  };
  std::size_t common = 0;
  return {
      {"common_word",
       distinct(kCommonWords, [&] { return words.at(order[common++ % kCommonWords]); })},
      {"mid_word", distinct(kQueriesPerKind, ranked(200, 2'000))},
      {"rare_word", distinct(kQueriesPerKind, ranked(order.size() - 2'000, order.size()))},
      {"two_words", distinct(kQueriesPerKind, [&] { return words.word() + " " + words.word(); })},
      {"three_letter_prefix", distinct(kQueriesPerKind,
                                       [&] {
                                         std::string prefix;
                                         while (prefix.empty()) {
                                           const std::string& word = words.word();
                                           if (word.size() > 3) prefix = word.substr(0, 3);
                                         }
                                         return prefix;
                                       })},
      {"eight_word_sentence", distinct(kQueriesPerKind, [&] { return words.text(8); })},
  };
}

// The anchor: an unencrypted copy of the store's database, searched through the C API alone.
class PlainDatabase {
 public:
  explicit PlainDatabase(const std::filesystem::path& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
      fail("open " + path.string() + ": " + sqlite3_errmsg(db_));
    }
  }
  PlainDatabase(const PlainDatabase&) = delete;
  PlainDatabase& operator=(const PlainDatabase&) = delete;
  ~PlainDatabase() { sqlite3_close(db_); }

  void exec(const std::string& sql) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      fail(sql + ": " + sqlite3_errmsg(db_));
    }
  }

  // Runs `sql` with the match text and the limit bound, reads every column of every row the way
  // the store does (integers, and texts copied out), and answers the first column of each.
  std::vector<std::int64_t> search(std::string_view sql, const std::string& match) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) !=
        SQLITE_OK) {
      fail(std::string("prepare: ") + sqlite3_errmsg(db_));
    }
    sqlite3_bind_text(statement, 1, match.data(), static_cast<int>(match.size()), SQLITE_TRANSIENT);
    if (sqlite3_bind_parameter_count(statement) > 1) sqlite3_bind_int64(statement, 2, kLimit);
    std::vector<std::int64_t> ids;
    std::vector<std::string> texts;
    int done = SQLITE_ROW;
    while ((done = sqlite3_step(statement)) == SQLITE_ROW) {
      ids.push_back(sqlite3_column_int64(statement, 0));
      for (int column = 1; column < sqlite3_column_count(statement); ++column) {
        if (sqlite3_column_type(statement, column) != SQLITE_TEXT) {
          (void)sqlite3_column_int64(statement, column);
          continue;
        }
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        texts.emplace_back(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
      }
    }
    sqlite3_finalize(statement);
    if (done != SQLITE_DONE) fail(std::string("search: ") + sqlite3_errmsg(db_));
    return ids;
  }

 private:
  sqlite3* db_ = nullptr;
};

void exec(ActivityStore& store, const std::string& sql) {
  auto db = store.lock();
  if (auto done = (*db)->exec(sql); !done) fail(sql + ": " + done.error());
}

std::string sql_literal(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    quoted.push_back(c);
    if (c == '\'') quoted.push_back('\'');
  }
  return quoted + "'";
}

// Writes the store's database, schema, rows and FTS5 index as they are, unencrypted to `path`.
void export_plain(ActivityStore& store, const std::filesystem::path& path) {
  exec(store, "ATTACH DATABASE " + sql_literal(path.string()) + " AS plain KEY ''");
  exec(store, "SELECT sqlcipher_export('plain')");
  exec(store, "DETACH DATABASE plain");
}

std::vector<std::int64_t> store_search(ActivityStore& store, const std::string& query) {
  auto found = search_snapshots(store, query, kLimit);
  if (!found) fail(found.error());
  std::vector<std::int64_t> ids;
  for (const auto& snapshot : *found) ids.push_back(snapshot.id);
  return ids;
}

std::int64_t store_cache_size(ActivityStore& store) {
  auto db = store.lock();
  auto cache = (*db)->query_i64("PRAGMA cache_size");
  if (!cache) fail(cache.error());
  return *cache;
}

struct Times {
  std::vector<double> millis;
  void add(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto end = std::chrono::steady_clock::now();
    millis.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  double percentile(double p) const {
    std::vector<double> sorted = millis;
    std::ranges::sort(sorted);
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(sorted.size())));
    return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
  }
};

struct Side {
  Times cold;
  Times warm;
};

struct KindResult {
  Side store;
  Side anchor;
  double mean_matches = 0;
  std::size_t same = 0;
};

KindResult run_kind(const QueryKind& kind, ActivityStore& store, PlainDatabase& plain) {
  KindResult result;
  double matches = 0;
  for (std::size_t i = 0; i < kind.queries.size(); ++i) {
    const std::string& query = kind.queries[i];
    const std::string match = fts_match_text(query);
    std::vector<std::int64_t> store_ids;
    std::vector<std::int64_t> anchor_ids;
    const auto on_store = [&](Times& times) {
      times.add([&] { store_ids = store_search(store, query); });
    };
    const auto on_anchor = [&](Times& times) {
      times.add([&] { anchor_ids = plain.search(kSearchSnapshotsSql, match); });
    };
    const bool store_first = i % 2 == 0;
    // Cold: each connection's page cache emptied just before its run.
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == store_first) {
        exec(store, "PRAGMA shrink_memory");
        on_store(result.store.cold);
      } else {
        plain.exec("PRAGMA shrink_memory");
        on_anchor(result.anchor.cold);
      }
    }
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == store_first) {
        on_store(result.store.warm);
      } else {
        on_anchor(result.anchor.warm);
      }
    }
    if (store_ids == anchor_ids && anchor_ids == plain.search(kWholeRowRankingSql, match)) {
      ++result.same;
    }
    matches += static_cast<double>(plain.search(kCountSql, match).at(0));
  }
  result.mean_matches = matches / static_cast<double>(kind.queries.size());
  return result;
}

void print_row(const char* kind, const char* cache, double matches, const Times& store,
               const Times& anchor) {
  std::printf("%-20s %-5s %9.0f %8.2f %8.2f %6.2fx %8.2f %8.2f %6.2fx\n", kind, cache, matches,
              anchor.percentile(0.5), store.percentile(0.5),
              store.percentile(0.5) / anchor.percentile(0.5), anchor.percentile(0.99),
              store.percentile(0.99), store.percentile(0.99) / anchor.percentile(0.99));
}

}  // namespace
}  // namespace velka::activity_store::bench

int main() {
  using namespace velka::activity_store;
  using namespace velka::activity_store::bench;
  const std::size_t size = corpus_size();
  std::printf("building %zu snapshots...\n", size);
  std::fflush(stdout);
  Corpus corpus(size);
  ActivityStore& store = *corpus.store;
  const std::int64_t cache = store_cache_size(store);
  const auto plain_path = corpus.dir.path() / "plain.db";
  export_plain(store, plain_path);
  PlainDatabase plain(plain_path);
  plain.exec("PRAGMA cache_size = " + std::to_string(cache));
  const auto kinds = query_kinds(corpus);

  std::printf(
      "search over %zu snapshots, limit %lld, up to %zu distinct queries per kind, times in ms\n"
      "anchor: the same statement through the plain SQLite C API on an unencrypted copy\n"
      "app:    search_snapshots on the encrypted store; both with page cache setting %lld\n"
      "cold: the connection's page cache emptied before each query; warm: run again at once\n\n",
      size, static_cast<long long>(kLimit), kQueriesPerKind, static_cast<long long>(cache));
  std::printf("%-20s %-5s %9s %8s %8s %7s %8s %8s %7s\n", "kind", "cache", "matches", "anchor",
              "app", "p50 x", "anchor", "app", "p99 x");
  std::printf("%-20s %-5s %9s %8s %8s %7s %8s %8s %7s\n", "", "", "", "p50", "p50", "", "p99",
              "p99", "");
  std::size_t same = 0;
  std::size_t total = 0;
  for (const auto& kind : kinds) {
    const KindResult result = run_kind(kind, store, plain);
    print_row(kind.name, "cold", result.mean_matches, result.store.cold, result.anchor.cold);
    print_row(kind.name, "warm", result.mean_matches, result.store.warm, result.anchor.warm);
    std::fflush(stdout);
    same += result.same;
    total += kind.queries.size();
  }
  std::printf(
      "\nsame rows in the same order (app, anchor, whole-row ranking): %zu of %zu queries\n", same,
      total);
  return same == total ? 0 : 1;
}
