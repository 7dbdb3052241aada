// Full-text search latency over 100,000 snapshots with the command's default limit of 20, for
// queries drawn from the corpus's own words: common words (the 20 in most snapshots), mid words
// (ranks 200 to 2,000 by snapshots), rare words (the 2,000 in fewest), two words and eight-word
// sentences drawn with the corpus's frequencies, and real three-letter prefixes. For each kind it
// prints the median and the 99th percentile of search_snapshots as the store runs it, next to the
// baseline (the single statement that ranks every match with its whole row, on SQLCipher's default
// 2 MB page cache) and their ratios, and checks that both answer the same rows in the same order.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "activity_store/fts_query.h"
#include "activity_store/queries.h"
#include "corpus.h"

namespace velka::activity_store::bench {
namespace {

constexpr std::size_t kCorpusSize = 100'000;
constexpr std::size_t kQueriesPerKind = 100;
constexpr std::int64_t kLimit = 20;
constexpr std::int64_t kDefaultCacheKib = 2000;  // SQLCipher's default page cache

// The search as one statement: every match is joined with its row, and the rows are ranked.
constexpr std::string_view kWholeRowRankingSql = R"(SELECT s.id, s.ts, s.last_seen_at,
  s.sighting_count, s.app, s.window_title, s.url, s.domain, s.content, s.focused_name,
  s.focused_role, s.focused_path, s.duration_ms
FROM snapshots_fts f
JOIN snapshots s ON s.id = f.rowid
WHERE snapshots_fts MATCH ?1
ORDER BY bm25(snapshots_fts) ASC
LIMIT ?2)";
constexpr std::string_view kCountSql =
    "SELECT count(*) FROM snapshots_fts WHERE snapshots_fts MATCH ?1";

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

std::vector<QueryKind> query_kinds(Corpus& corpus) {
  const auto order = by_document_frequency(corpus);
  Words& words = corpus.words;
  std::mt19937 pick(11);
  const auto sample = [&](std::size_t first_rank, std::size_t end_rank) {
    std::uniform_int_distribution<std::size_t> rank(first_rank, end_rank - 1);
    return words.at(order[rank(pick)]);
  };
  std::vector<QueryKind> kinds = {{"common_word", {}},         {"mid_word", {}},
                                  {"rare_word", {}},           {"two_words", {}},
                                  {"three_letter_prefix", {}}, {"eight_word_sentence", {}}};
  for (std::size_t i = 0; i < kQueriesPerKind; ++i) {
    kinds[0].queries.push_back(words.at(order[i % 20]));
    kinds[1].queries.push_back(sample(200, 2'000));
    kinds[2].queries.push_back(sample(order.size() - 2'000, order.size()));
    kinds[3].queries.push_back(words.word() + " " + words.word());
    std::string prefix;
    while (prefix.empty()) {
      const std::string& word = words.word();
      if (word.size() > 3) prefix = word.substr(0, 3);
    }
    kinds[4].queries.push_back(prefix);
    kinds[5].queries.push_back(words.text(8));
  }
  return kinds;
}

struct Run {
  std::vector<double> millis;                  // sorted
  std::vector<std::vector<std::int64_t>> ids;  // per query, in answer order
  double percentile(double p) const {
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(millis.size())));
    return millis[std::clamp<std::size_t>(rank, 1, millis.size()) - 1];
  }
};

// Times `search` on every query; it answers the ids it found, in order.
Run time_queries(const std::vector<std::string>& queries,
                 const std::function<std::vector<std::int64_t>(const std::string&)>& search) {
  Run run;
  for (const auto& query : queries) {
    const auto start = std::chrono::steady_clock::now();
    run.ids.push_back(search(query));
    const auto end = std::chrono::steady_clock::now();
    run.millis.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::ranges::sort(run.millis);
  return run;
}

void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

void exec(ActivityStore& store, const std::string& sql) {
  auto db = store.lock();
  if (auto done = (*db)->exec(sql); !done) fail(sql + ": " + done.error());
}

// Runs `sql` with the query's match text and the limit bound; answers the first column of each
// row.
std::vector<std::int64_t> first_column(ActivityStore& store, std::string_view sql,
                                       const std::string& query) {
  auto db = store.lock();
  const std::string match = fts_match_text(query);
  auto statement = Statement::prepare(**db, sql);
  if (!statement) fail(statement.error());
  (void)statement->bind(1, std::string_view(match));
  if (sql.find("?2") != std::string_view::npos) (void)statement->bind(2, kLimit);
  std::vector<std::int64_t> values;
  for (;;) {
    auto more = statement->step();
    if (!more) fail(more.error());
    if (!*more) return values;
    values.push_back(*statement->integer(0));
  }
}

double mean_matches(ActivityStore& store, const std::vector<std::string>& queries) {
  double total = 0;
  for (const auto& query : queries) total += first_column(store, kCountSql, query).at(0);
  return total / static_cast<double>(queries.size());
}

}  // namespace
}  // namespace velka::activity_store::bench

int main() {
  using namespace velka::activity_store;
  using namespace velka::activity_store::bench;
  std::printf("building %zu snapshots...\n", kCorpusSize);
  std::fflush(stdout);
  Corpus corpus(kCorpusSize);
  ActivityStore& store = *corpus.store;
  std::int64_t store_cache = 0;
  {
    auto db = store.lock();
    store_cache = *(*db)->query_i64("PRAGMA cache_size");
  }
  const auto kinds = query_kinds(corpus);

  std::printf(
      "search_snapshots over %zu snapshots, limit %lld, %zu queries per kind, times in ms\n"
      "before: one statement ranking every match with its whole row, %lld KiB page cache\n"
      "after:  search_snapshots as the store runs it (page cache setting %lld)\n\n",
      kCorpusSize, static_cast<long long>(kLimit), kQueriesPerKind,
      static_cast<long long>(kDefaultCacheKib), static_cast<long long>(store_cache));
  std::printf("%-20s %9s %9s %9s %9s %9s %8s %8s\n", "kind", "matches", "before", "p99", "after",
              "p99", "p50 x", "p99 x");
  std::size_t identical = 0;
  std::size_t total = 0;
  for (const auto& kind : kinds) {
    exec(store, "PRAGMA cache_size = -" + std::to_string(kDefaultCacheKib));
    const Run before = time_queries(kind.queries, [&](const std::string& query) {
      return first_column(store, kWholeRowRankingSql, query);
    });
    exec(store, "PRAGMA cache_size = " + std::to_string(store_cache));
    const Run after = time_queries(kind.queries, [&](const std::string& query) {
      auto found = search_snapshots(store, query, kLimit);
      if (!found) fail(found.error());
      std::vector<std::int64_t> ids;
      for (const auto& snapshot : *found) ids.push_back(snapshot.id);
      return ids;
    });
    for (std::size_t i = 0; i < kind.queries.size(); ++i) {
      ++total;
      if (before.ids[i] == after.ids[i]) ++identical;
    }
    std::printf("%-20s %9.0f %9.2f %9.2f %9.2f %9.2f %8.1f %8.1f\n", kind.name,
                mean_matches(store, kind.queries), before.percentile(0.5), before.percentile(0.99),
                after.percentile(0.5), after.percentile(0.99),
                before.percentile(0.5) / after.percentile(0.5),
                before.percentile(0.99) / after.percentile(0.99));
    std::fflush(stdout);
  }
  std::printf("\nsame rows in the same order: %zu of %zu queries\n", identical, total);
  return identical == total ? 0 : 1;
}
