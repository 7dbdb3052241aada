// A made-up corpus of screen-text snapshots for the activity store benchmarks: words of English
// letter and length frequencies drawn with a Zipf law (some are everywhere, most are rare), and
// snapshots of a title, a URL and 40 to 250 words of content, inserted the way a capture would.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "activity_store/activity_db.h"
#include "support/temp_dir.h"

namespace velka::activity_store::bench {

class Words {
 public:
  static constexpr std::size_t kVocabularySize = 20'000;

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

  // A word drawn with the corpus's frequencies, as its index in the vocabulary.
  std::size_t draw() { return zipf_(random_); }
  const std::string& word() { return vocabulary_[draw()]; }
  const std::string& at(std::size_t index) const { return vocabulary_[index]; }
  // `count` drawn words, with a full stop every twelve; `drawn` collects their indexes.
  std::string text(std::size_t count, std::vector<std::size_t>* drawn = nullptr) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) out += (i % 12 == 0) ? ". " : " ";
      const std::size_t index = draw();
      if (drawn != nullptr) drawn->push_back(index);
      out += vocabulary_[index];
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

// A snapshot at `ts`; `drawn` collects the indexes of every word in its title, URL and content.
inline Snapshot make_snapshot(Words& words, std::int64_t ts, std::vector<std::size_t>* drawn) {
  static constexpr std::string_view kApps[] = {"Google Chrome", "Slack", "Mail",     "Code",
                                               "Notion",        "Zoom",  "Terminal", "Figma"};
  std::uniform_int_distribution<std::size_t> app(0, std::size(kApps) - 1);
  std::uniform_int_distribution<std::size_t> content_words(40, 250);
  Snapshot s{ts, std::string(kApps[app(words.random())]), words.text(5, drawn), {}, {}};
  s.url = "https://" + words.text(1, drawn) + ".example.com/" + words.text(1, drawn) + "/" +
          words.text(1, drawn);
  s.content = words.text(content_words(words.random()), drawn);
  return s;
}

// Inserts one snapshot the way a capture would: one prepared statement per row.
inline void insert(Database& db, const Snapshot& s) {
  static constexpr std::string_view kInsertSql =
      "INSERT INTO snapshots (ts, last_seen_at, app, window_title, url, content, duration_ms, "
      "content_hash) VALUES (?1, ?1, ?2, ?3, ?4, ?5, 1500, 'h')";
  auto statement = Statement::prepare(db, kInsertSql);
  if (!statement || !statement->bind(1, s.ts) || !statement->bind(2, std::string_view(s.app)) ||
      !statement->bind(3, std::string_view(s.title)) ||
      !statement->bind(4, std::string_view(s.url)) ||
      !statement->bind(5, std::string_view(s.content)) || !statement->step()) {
    std::fprintf(stderr, "insert failed: %s\n", db.error_message().c_str());
    std::abort();
  }
}

inline std::shared_ptr<ActivityStore> open_store(const test_support::TempDir& dir) {
  auto store = open_activity_store_in(dir.path() / "activity");
  if (!store) {
    std::fprintf(stderr, "open failed: %s\n", store.error().c_str());
    std::abort();
  }
  return *store;
}

// `size` snapshots in a fresh store, with each vocabulary word's document frequency: in how many
// snapshots it occurs.
struct Corpus {
  explicit Corpus(std::size_t size) : words(7), store(open_store(dir)) {
    document_frequency.assign(Words::kVocabularySize, 0);
    auto db = store->lock();
    (void)(*db)->exec("BEGIN");
    std::vector<std::size_t> drawn;
    for (std::size_t i = 0; i < size; ++i) {
      drawn.clear();
      insert(**db, make_snapshot(words, static_cast<std::int64_t>(i) * 1000, &drawn));
      std::ranges::sort(drawn);
      const auto [first, last] = std::ranges::unique(drawn);
      drawn.erase(first, last);
      for (const std::size_t index : drawn) ++document_frequency[index];
    }
    (void)(*db)->exec("COMMIT");
  }

  test_support::TempDir dir;
  Words words;
  std::shared_ptr<ActivityStore> store;
  std::vector<std::size_t> document_frequency;
};

}  // namespace velka::activity_store::bench
