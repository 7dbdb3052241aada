// Snapshot and candidate statements over a store holding known rows.
#include "activity_store/queries.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "activity_store/test_support.h"

namespace velka::activity_store {
namespace {

using ::testing::ElementsAre;
using testing::exec;
using ::testing::StartsWith;
using testing::StoreTest;
using ::testing::UnorderedElementsAre;

// Values for one inserted snapshot. Empty optionals become NULL columns, and a default Row has
// both times at 0. Designated initializers must name the fields in the order declared here, so a
// new field has to be placed with the existing calls in mind.
struct Row {
  std::int64_t ts = 0;
  std::int64_t last_seen_at = 0;
  std::optional<std::string> app = std::nullopt;
  std::optional<std::string> content = std::nullopt;
  std::optional<std::int64_t> duration_ms = std::nullopt;
  std::optional<std::string> window_title = std::nullopt;
  std::optional<std::string> url = std::nullopt;
};

// Every test starts with its own new store, so ids count up from 1. Several tests rely on that
// when they name an id directly.
class QueriesTest : public StoreTest {
 protected:
  // Inserts a snapshot and answers its id.
  std::int64_t add(const Row& row) {
    // One lock covers both the insert and the id lookup, so no other user of the store can insert
    // in between and change the answer.
    auto db = store_->lock();
    EXPECT_TRUE(db.has_value());
    auto statement = Statement::prepare(**db,
                                        "INSERT INTO snapshots (ts, last_seen_at, app, content, "
                                        "duration_ms, window_title, url, content_hash) "
                                        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, 'h')");
    EXPECT_TRUE(statement.has_value()) << statement.error();
    // A parameter that is never bound is NULL in SQLite, so skipping the bind is how a missing
    // value is stored.
    auto bind_text = [&](int index, const std::optional<std::string>& text) {
      if (text) {
        EXPECT_TRUE(statement->bind(index, std::string_view(*text)).has_value());
      }
    };
    EXPECT_TRUE(statement->bind(1, row.ts).has_value());
    EXPECT_TRUE(statement->bind(2, row.last_seen_at).has_value());
    bind_text(3, row.app);
    bind_text(4, row.content);
    if (row.duration_ms) {
      EXPECT_TRUE(statement->bind(5, *row.duration_ms).has_value());
    }
    bind_text(6, row.window_title);
    bind_text(7, row.url);
    // An INSERT yields no row, so a successful step answers false. An error also compares unequal
    // to false and fails the test.
    EXPECT_EQ(statement->step(), false);
    return last_insert_id(**db);
  }
  // SQLite keeps the last rowid per connection, so this has to run on the connection that did the
  // insert. -1 stands for a failed query.
  static std::int64_t last_insert_id(Database& db) {
    return db.query_i64("SELECT last_insert_rowid()").value_or(-1);
  }

  // A failed read marks the test as failed and then gives an empty list, so a check for emptiness
  // cannot pass on an error unnoticed.
  std::vector<std::int64_t> ids(
      const std::expected<std::vector<ActivitySnapshot>, std::string>& rows) {
    EXPECT_TRUE(rows.has_value()) << rows.error();
    std::vector<std::int64_t> out;
    if (rows) {
      for (const auto& row : *rows) out.push_back(row.id);
    }
    return out;
  }
  std::vector<std::int64_t> search(std::string_view query, std::int64_t limit = 20) {
    return ids(search_snapshots(*store_, query, limit));
  }
};

TEST_F(QueriesTest, FreshDatabaseHasNoSnapshots) {
  EXPECT_TRUE(ids(recent_snapshots(*store_, 0, 40)).empty());
  EXPECT_TRUE(search("anything").empty());
  // Finding nothing is a success with an empty list. value() would throw if an error came back
  // instead.
  EXPECT_TRUE(app_usage_since(*store_, 0).value().empty());
}

TEST_F(QueriesTest, RecentWindowIsOnLastSeenNewestFirst) {
  // With a window start of 100, the time last seen decides and the time taken does not. This row
  // was taken at 10 but seen at 500, so it is in; the next was taken at 400 but seen at 90, so it
  // is out. A row seen at exactly 100 is still in, and a limit of 2 drops the oldest of the three
  // matches.
  const auto old_taken_seen_late = add({.ts = 10, .last_seen_at = 500});
  const auto seen_early = add({.ts = 400, .last_seen_at = 90});
  const auto newest = add({.ts = 600, .last_seen_at = 900});
  const auto boundary = add({.ts = 100, .last_seen_at = 100});
  EXPECT_THAT(ids(recent_snapshots(*store_, 100, 40)),
              ElementsAre(newest, old_taken_seen_late, boundary));
  EXPECT_THAT(ids(recent_snapshots(*store_, 100, 2)), ElementsAre(newest, old_taken_seen_late));
  (void)seen_early;
}

TEST_F(QueriesTest, SnapshotJsonKeepsKeyOrderAndNulls) {
  // Raw SQL is used because Row has no sighting count, domain or focus fields. The fixed id 7 also
  // makes the next inserted row get id 8.
  exec(*store_,
       "INSERT INTO snapshots (id, ts, last_seen_at, sighting_count, app, window_title, url, "
       "domain, content, content_hash, focused_name, focused_role, focused_path, duration_ms) "
       "VALUES (7, 1700000000000, 1700000000500, 3, 'Mail', 'Inbox \"x\"', 'https://a.b/c', "
       "'a.b', 'line\nnext', 'hash', 'Body', 'AXTextArea', '/w/1', 1500)");
  // This row leaves most columns unset. The count of 1 expected below comes from the table's own
  // default, and the missing values are written as null keys instead of being dropped.
  add({.ts = 1, .last_seen_at = 1});
  auto rows = get_snapshots(*store_, {7, 8});
  ASSERT_TRUE(rows.has_value()) << rows.error();
  EXPECT_EQ(to_json(*rows),
            R"([{"id":7,"ts":1700000000000,"lastSeenAt":1700000000500,"sightingCount":3,)"
            R"("app":"Mail","windowTitle":"Inbox \"x\"","url":"https://a.b/c","domain":"a.b",)"
            R"("content":"line\nnext","focusedName":"Body","focusedRole":"AXTextArea",)"
            R"("focusedPath":"/w/1","durationMs":1500},)"
            R"({"id":8,"ts":1,"lastSeenAt":1,"sightingCount":1,"app":null,"windowTitle":null,)"
            R"("url":null,"domain":null,"content":null,"focusedName":null,"focusedRole":null,)"
            R"("focusedPath":null,"durationMs":null}])");
}

TEST_F(QueriesTest, SearchMatchesEveryTermAsPrefixBestFirst) {
  const auto once = add({.content = "budget review for the team"});
  const auto thrice = add({.content = "budget budget notes on budgets"});
  // The title and the URL are searched as well as the content: this row and the next can be found
  // through those columns alone.
  const auto title_only = add({.content = "nothing here", .window_title = "Budget sheet"});
  const auto url_only = add({.content = "", .url = "https://budgeting.example.com/review"});
  add({.content = "unrelated words"});

  const auto prefix = search("budg");
  ASSERT_EQ(prefix.size(), 4u);
  // Just the first place is pinned, for the row with three hits. The other rows have one hit each,
  // and their order is left open.
  EXPECT_EQ(prefix.front(), thrice);
  EXPECT_THAT(prefix, UnorderedElementsAre(once, thrice, title_only, url_only));
  // Both words must occur in a row, though not next to each other. The URL row qualifies because
  // its address is split into words at the punctuation, giving "budgeting" and "review".
  EXPECT_THAT(search("budget review"), UnorderedElementsAre(once, url_only));
  EXPECT_THAT(search("BUDGET team"), ElementsAre(once));
  EXPECT_EQ(search("budg", 2).size(), 2u);
  // The query goes through the same porter stemmer: "reviews" finds "review".
  EXPECT_THAT(search("reviews"), UnorderedElementsAre(once, url_only));
}

// The limit keeps the best matches, in rank order: documents of one length rank by how often the
// word occurs.
TEST_F(QueriesTest, SearchLimitKeepsTheBestMatchesInRankOrder) {
  // Ids are kept in insertion order, where the word occurs 1, 4, 2, 5 and 3 times. Rank order is
  // then index 3, 1, 4, 2, 0, which matches neither ascending nor descending ids, so sorting by id
  // could not pass.
  std::vector<std::int64_t> by_count;
  for (const std::string content :
       {"alpha x x x x", "alpha alpha alpha alpha x", "alpha alpha x x x",
        "alpha alpha alpha alpha alpha", "alpha alpha alpha x x"}) {
    // All the texts are five words long, so document length does not affect the rank.
    by_count.push_back(add({.content = content}));
  }
  add({.content = "x x x x x"});
  EXPECT_THAT(search("alpha", 3), ElementsAre(by_count[3], by_count[1], by_count[4]));
  EXPECT_THAT(search("alpha"),
              ElementsAre(by_count[3], by_count[1], by_count[4], by_count[2], by_count[0]));
}

TEST_F(QueriesTest, SearchTakesFtsSyntaxAsPlainWords) {
  const auto tricky = add({.content = R"(say "near" or not: col:value (x) ^start end*)"});
  add({.content = "plain text"});
  // Passed on as typed, several of these would be FTS5 syntax errors, such as the lone quote or
  // the open NEAR. The loop asks just that each one runs without an error; what they match is
  // checked further down.
  for (std::string_view query :
       {R"(")", R"(""")", "*", "NEAR(", "near(say or", "col:value", "^start", "(x)", "end*",
        "'; DROP TABLE snapshots; --", "a\"b\"c", "say\" OR \"plain", "-not", "+say",
        "\x01\x02 say", "OR", "AND say", "NOT say"}) {
    auto rows = search_snapshots(*store_, query, 20);
    EXPECT_TRUE(rows.has_value()) << query << ": " << rows.error();
  }
  // Were OR an operator here, both rows would come back.
  EXPECT_THAT(search(R"(say" OR "plain)"), ::testing::IsEmpty());
  // Operator names are searched as ordinary words. The first row contains both "near" and "say",
  // so it is found, and in the same way "NOT say" requires the word "not" instead of excluding
  // anything.
  EXPECT_THAT(search("NEAR( say"), ElementsAre(tricky));
  EXPECT_THAT(search("col:value"), ElementsAre(tricky));
  EXPECT_THAT(search("NOT say"), ElementsAre(tricky));
  // Both rows are still there after the query that contained DROP TABLE.
  EXPECT_EQ(ids(recent_snapshots(*store_, 0, 10)).size(), 2u);
}

TEST_F(QueriesTest, SearchWithoutTermsRunsNothing) {
  // The stored text equals the query, yet nothing is found: single ASCII letters are dropped from
  // the match text, which leaves no term to search for.
  add({.content = "a b c"});
  EXPECT_TRUE(search("a b c").empty());
  EXPECT_TRUE(search("!!!").empty());
}

TEST_F(QueriesTest, GetSnapshotsByIdOnceEach) {
  add({});
  add({});
  const auto third = add({});
  // The answer has one row per stored id that was asked for. The repeated id does not repeat its
  // row, and the unknown 99 is passed over without an error.
  EXPECT_THAT(ids(get_snapshots(*store_, {third, third, 99})), ElementsAre(third));
  EXPECT_TRUE(ids(get_snapshots(*store_, {})).empty());
}

TEST_F(QueriesTest, GetSnapshotsRefusesMoreIdsThanTheEngineTakes) {
  // The length of the list is what counts, not the number of distinct ids: 40000 copies of the
  // same id are refused while the statement is being prepared.
  const std::vector<std::int64_t> many(40000, 1);
  auto rows = get_snapshots(*store_, many);
  ASSERT_FALSE(rows.has_value());
  EXPECT_THAT(rows.error(), StartsWith("prepare get: "));
}

TEST_F(QueriesTest, AppUsageSumsDurationsSinceLargestFirst) {
  // This window goes by the time taken, unlike the one in recent_snapshots: the rows here have a
  // last seen time of 0 and still count from 1000 on. The row at exactly 1000 is included, so Mail
  // adds up to 300 + 200 = 500.
  add({.ts = 1000, .app = "Mail", .duration_ms = 300});
  add({.ts = 1500, .app = "Mail", .duration_ms = 200});
  add({.ts = 2000, .app = "Editor", .duration_ms = 900});
  add({.ts = 2000, .app = "Notes"});                    // null duration counts 0
  add({.ts = 2000, .duration_ms = 5000});               // no app
  add({.ts = 10, .app = "Old", .duration_ms = 99999});  // before the window
  add({.ts = 2000, .app = "mail", .duration_ms = 1});   // case-sensitive
  auto usage = app_usage_since(*store_, 1000);
  ASSERT_TRUE(usage.has_value()) << usage.error();
  EXPECT_THAT(*usage, ElementsAre(AppUsage{"Editor", 900}, AppUsage{"Mail", 500},
                                  AppUsage{"mail", 1}, AppUsage{"Notes", 0}));
  // Usage is written as pairs of name and milliseconds, not as objects with keys.
  EXPECT_EQ(to_json(*usage), R"([["Editor",900],["Mail",500],["mail",1],["Notes",0]])");
}

TEST_F(QueriesTest, CandidatesDedupeListAndStatus) {
  // The answer is true when a row was added and false when the dedupe key was already taken.
  ASSERT_EQ(insert_candidate(*store_, 100, "first text", true, "k1"), true);
  ASSERT_EQ(insert_candidate(*store_, 200, "second", false, "k2"), true);
  ASSERT_TRUE(set_candidate_status(*store_, 1, "approved").has_value());
  // The repeated key leaves the first row as it was. Its text, its time of 100 and its approved
  // status all survive, as the list below shows, so a candidate that was already decided does not
  // become pending again.
  EXPECT_EQ(insert_candidate(*store_, 300, "other text", false, "k1"), false);

  auto all = list_candidates(*store_, std::nullopt);
  ASSERT_TRUE(all.has_value()) << all.error();
  // The newest candidate comes first, and a new one starts as "pending".
  EXPECT_THAT(*all, ElementsAre(ActivityCandidate{2, 200, "second", false, "pending", "k2"},
                                ActivityCandidate{1, 100, "first text", true, "approved", "k1"}));
  EXPECT_EQ(to_json(*all),
            R"([{"id":2,"createdAt":200,"text":"second","durable":false,"status":"pending",)"
            R"("dedupeKey":"k2"},{"id":1,"createdAt":100,"text":"first text","durable":true,)"
            R"("status":"approved","dedupeKey":"k1"}])");

  // The status filter compares exact text, including letter case.
  EXPECT_EQ(list_candidates(*store_, "pending").value().size(), 1u);
  EXPECT_TRUE(list_candidates(*store_, "Pending").value().empty());
  // Updating an id that does not exist changes no row and still succeeds, so the caller cannot
  // tell from the result whether the candidate was there.
  EXPECT_TRUE(set_candidate_status(*store_, 999, "rejected").has_value());
  EXPECT_EQ(list_candidates(*store_, std::nullopt).value(), *all);
}

TEST_F(QueriesTest, UnreadableStoredValuesFailTheWholeRead) {
  add({.ts = 5, .last_seen_at = 5});
  // An integer column keeps 1.5 as a real number because converting it would lose the fraction.
  // Reading it as an integer then fails, and the readable row inserted above is not returned
  // either.
  exec(*store_,
       "INSERT INTO snapshots (ts, last_seen_at, content_hash) VALUES (1.5, 6, 'h');"
       "INSERT INTO activity_candidates (created_at, text, durable, dedupe_key) "
       "VALUES (1, 't', 0.5, 'k');");
  auto recent = recent_snapshots(*store_, 0, 10);
  ASSERT_FALSE(recent.has_value());
  EXPECT_THAT(recent.error(), StartsWith("collect recent: "));
  auto listed = list_candidates(*store_, std::nullopt);
  ASSERT_FALSE(listed.has_value());
  EXPECT_THAT(listed.error(), StartsWith("collect list: "));

  // The times are repaired first, so the duration is the one value left that cannot be read. Even
  // the row that was fine before now fails.
  exec(*store_, "UPDATE snapshots SET ts = 1, duration_ms = 'soon'");
  auto usage = app_usage_since(*store_, 0);
  EXPECT_TRUE(usage.has_value());  // no app on these rows
  auto got = get_snapshots(*store_, {1});
  ASSERT_FALSE(got.has_value());
  EXPECT_THAT(got.error(), StartsWith("collect get: "));
}

TEST_F(QueriesTest, PoisonedStoreRefusesEveryStatement) {
  testing::break_lock(*store_);
  EXPECT_EQ(testing::error_of(recent_snapshots(*store_, 0, 1)), kPoisoned);
  // The lock is taken before the query text is looked at, so even a search without terms reports
  // the broken store.
  EXPECT_EQ(testing::error_of(search_snapshots(*store_, "", 1)), kPoisoned);
  EXPECT_EQ(testing::error_of(get_snapshots(*store_, {1})), kPoisoned);
  // With no ids there is nothing to read, and the empty answer comes back without touching the
  // lock.
  EXPECT_TRUE(get_snapshots(*store_, {}).has_value());
  EXPECT_EQ(testing::error_of(app_usage_since(*store_, 0)), kPoisoned);
  EXPECT_EQ(testing::error_of(list_candidates(*store_, std::nullopt)), kPoisoned);
  EXPECT_EQ(testing::error_of(insert_candidate(*store_, 1, "t", true, "k")), kPoisoned);
  EXPECT_EQ(testing::error_of(set_candidate_status(*store_, 1, "s")), kPoisoned);
}

TEST_F(QueriesTest, FailedWriteNamesItsOperation) {
  // Without the table the statements cannot run. The prefix of each error tells which operation
  // failed, and for the list also the step, "prepare" here as against "collect" for a row that
  // cannot be read.
  exec(*store_, "DROP TABLE activity_candidates");
  EXPECT_THAT(testing::error_of(insert_candidate(*store_, 1, "t", true, "k")),
              StartsWith("insert candidate: "));
  EXPECT_THAT(testing::error_of(set_candidate_status(*store_, 1, "s")),
              StartsWith("set candidate status: "));
  EXPECT_THAT(testing::error_of(list_candidates(*store_, std::nullopt)),
              StartsWith("prepare list: "));
}

}  // namespace
}  // namespace velka::activity_store
