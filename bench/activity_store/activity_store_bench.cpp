// Full-text search latency over 100,000 snapshots, and snapshot insert throughput, on the
// encrypted activity database.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "activity_store/activity_db.h"
#include "activity_store/queries.h"
#include "support/temp_dir.h"

namespace velka::activity_store {
namespace {

constexpr std::size_t kCorpusSize = 100'000;
constexpr std::size_t kVocabularySize = 20'000;

using velka::test_support::TempDir;

// Made-up words of English letter and length frequencies, drawn with a Zipf law so that some
// are everywhere and most are rare, as in screen text.
class Words {
 public:
  explicit Words(std::uint32_t seed) : random_(seed) {
    static constexpr std::string_view kLetters = "etaoinshrdlcumwfgypbvkjxqz";
    static constexpr double kLetterWeights[] = {12.7, 9.1, 8.2, 7.5, 7.0, 6.7, 6.3, 6.1, 6.0,
                                                4.3,  4.0, 2.8, 2.8, 2.4, 2.4, 2.2, 2.0, 2.0,
                                                1.9,  1.5, 1.0, 0.8, 0.2, 0.2, 0.1, 0.1};
    static constexpr double kLengthWeights[] = {0, 0, 17, 20, 16, 11, 9,
                                                8, 6, 4,  3,  2,  1};  // by length 0..12
    std::discrete_distribution<std::size_t> letter(std::begin(kLetterWeights),
                                                   std::end(kLetterWeights));
    std::discrete_distribution<std::size_t> length(std::begin(kLengthWeights),
                                                   std::end(kLengthWeights));
    std::set<std::string> seen;
    while (vocabulary_.size() < kVocabularySize) {
      std::string word;
      for (std::size_t i = length(random_); i > 0; --i) word += kLetters[letter(random_)];
      if (seen.insert(word).second) vocabulary_.push_back(std::move(word));
    }
    std::vector<double> weights(kVocabularySize);
    for (std::size_t rank = 0; rank < kVocabularySize; ++rank) weights[rank] = 1.0 / (rank + 1.0);
    zipf_ = std::discrete_distribution<std::size_t>(weights.begin(), weights.end());
  }

  const std::string& word() { return vocabulary_[zipf_(random_)]; }
  const std::string& ranked(std::size_t rank) const { return vocabulary_[rank]; }
  std::string text(std::size_t words) {
    std::string out;
    for (std::size_t i = 0; i < words; ++i) {
      if (i > 0) out += (i % 12 == 0) ? ". " : " ";
      out += word();
    }
    return out;
  }
  std::mt19937& random() { return random_; }

 private:
  std::mt19937 random_;
  std::vector<std::string> vocabulary_;
  std::discrete_distribution<std::size_t> zipf_;
};

struct Snapshot {
  std::int64_t ts;
  std::string app;
  std::string title;
  std::string url;
  std::string content;
};

Snapshot make_snapshot(Words& words, std::int64_t ts) {
  static constexpr std::string_view kApps[] = {"Google Chrome", "Slack", "Mail",     "Code",
                                               "Notion",        "Zoom",  "Terminal", "Figma"};
  std::uniform_int_distribution<std::size_t> app(0, std::size(kApps) - 1);
  std::uniform_int_distribution<std::size_t> content_words(40, 250);
  Snapshot s{ts, std::string(kApps[app(words.random())]), words.text(5), {}, {}};
  s.url = "https://" + words.word() + ".example.com/" + words.word() + "/" + words.word();
  s.content = words.text(content_words(words.random()));
  return s;
}

constexpr std::string_view kInsertSql =
    "INSERT INTO snapshots (ts, last_seen_at, app, window_title, url, content, duration_ms, "
    "content_hash) VALUES (?1, ?1, ?2, ?3, ?4, ?5, 1500, 'h')";

// Inserts one snapshot the way a capture would: one prepared statement per row.
void insert(Database& db, const Snapshot& s) {
  auto statement = Statement::prepare(db, kInsertSql);
  if (!statement || !statement->bind(1, s.ts) || !statement->bind(2, std::string_view(s.app)) ||
      !statement->bind(3, std::string_view(s.title)) ||
      !statement->bind(4, std::string_view(s.url)) ||
      !statement->bind(5, std::string_view(s.content)) || !statement->step()) {
    std::fprintf(stderr, "insert failed: %s\n", db.error_message().c_str());
    std::abort();
  }
}

std::shared_ptr<ActivityStore> open_store(const TempDir& dir) {
  auto store = open_activity_store_in(dir.path() / "activity");
  if (!store) {
    std::fprintf(stderr, "open failed: %s\n", store.error().c_str());
    std::abort();
  }
  return *store;
}

// 100,000 snapshots, made once per run.
struct Corpus {
  Corpus() : words(7), store(open_store(dir)) {
    auto db = store->lock();
    (void)(*db)->exec("BEGIN");
    for (std::size_t i = 0; i < kCorpusSize; ++i) {
      insert(**db, make_snapshot(words, static_cast<std::int64_t>(i) * 1000));
    }
    (void)(*db)->exec("COMMIT");
  }
  TempDir dir;
  Words words;
  std::shared_ptr<ActivityStore> store;
};

Corpus& corpus() {
  static Corpus instance;
  return instance;
}

enum QueryKind { kCommonWord, kRareWord, kTwoWords, kShortPrefix, kSentence };

std::string make_query(Words& words, QueryKind kind, std::size_t i) {
  switch (kind) {
    case kCommonWord:
      return words.ranked(i % 20);
    case kRareWord:
      return words.ranked(2'000 + (i * 37) % 10'000);
    case kTwoWords:
      return words.ranked(i % 200) + " " + words.ranked(50 + (i * 13) % 500);
    case kShortPrefix:
      return words.ranked(i % 300).substr(0, 3);
    case kSentence:
      return words.text(8);
  }
  return {};
}

// Latency of search_snapshots (limit 20, the command's default), one query per iteration; the
// median and 99th percentile over the run are reported as counters.
void BM_Search(benchmark::State& state, QueryKind kind) {
  Corpus& data = corpus();
  Words query_words(11);
  std::vector<double> micros;
  std::size_t i = 0;
  std::size_t rows = 0;
  for (auto _ : state) {
    const std::string query = make_query(query_words, kind, i++);
    const auto start = std::chrono::steady_clock::now();
    auto found = search_snapshots(*data.store, query, 20);
    const auto end = std::chrono::steady_clock::now();
    if (!found) {
      state.SkipWithError(found.error().c_str());
      break;
    }
    rows += found->size();
    micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  auto percentile = [&](double p) {
    return micros[std::min(micros.size() - 1, static_cast<std::size_t>(p * micros.size()))];
  };
  state.counters["p50_us"] = percentile(0.50);
  state.counters["p99_us"] = percentile(0.99);
  state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(micros.size());
  state.counters["samples"] = static_cast<double>(micros.size());
}
BENCHMARK_CAPTURE(BM_Search, common_word, kCommonWord)->MinTime(5.0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search, rare_word, kRareWord)->MinTime(5.0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search, two_words, kTwoWords)->MinTime(5.0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search, three_letter_prefix, kShortPrefix)
    ->MinTime(5.0)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Search, eight_word_sentence, kSentence)
    ->MinTime(5.0)
    ->Unit(benchmark::kMicrosecond);

// Snapshots inserted one statement each in autocommit (WAL, synchronous NORMAL), the full-text
// index kept in step by the triggers; `batch` > 1 wraps that many rows in one transaction.
void BM_Insert(benchmark::State& state) {
  TempDir dir;
  auto store = open_store(dir);
  Words words(3);
  const auto batch = static_cast<std::size_t>(state.range(0));
  std::vector<Snapshot> snapshots;
  for (std::size_t i = 0; i < 512; ++i) snapshots.push_back(make_snapshot(words, i));
  std::size_t next = 0;
  for (auto _ : state) {
    auto db = store->lock();
    if (batch > 1) (void)(*db)->exec("BEGIN");
    for (std::size_t i = 0; i < batch; ++i) insert(**db, snapshots[next++ % snapshots.size()]);
    if (batch > 1) (void)(*db)->exec("COMMIT");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * batch));
}
BENCHMARK(BM_Insert)->ArgName("batch")->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velka::activity_store
