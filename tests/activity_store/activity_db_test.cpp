// Opening the activity database: key file, schema, reopening, and the one reset.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "activity_store/key_file.h"
#include "activity_store/queries.h"
#include "activity_store/test_support.h"

namespace velka::activity_store {
namespace {

using ::testing::HasSubstr;
using testing::read_file;
using ::testing::StartsWith;
using testing::StoreTest;
using testing::write_file;

// Compared in full, so a change of the store's wording has to be made here too.
constexpr std::string_view kInvalidKey = "stored activity DB key is invalid; refusing to overwrite";

// Test bodies begin with `store_` already open. Those that tamper with the key or the database
// release it first, so that the next open reads the changed files afresh.
class ActivityDbTest : public StoreTest {
 protected:
  std::filesystem::path key_path() const { return activity_dir() / "activity.key"; }
  std::filesystem::path db_path() const { return activity_dir() / "activity.db"; }

  // A failed ASSERT leaves this helper, not the calling test, which runs on with the failure
  // recorded.
  void add_candidate(std::string_view key) {
    auto added = insert_candidate(*store_, 1, "remember this", true, key);
    ASSERT_TRUE(added.has_value()) << added.error();
  }
  // A failed listing answers 0 but also records a failure, so tests that expect an empty store
  // cannot pass by accident.
  std::size_t candidate_count() {
    auto rows = list_candidates(*store_, std::nullopt);
    EXPECT_TRUE(rows.has_value()) << rows.error();
    return rows ? rows->size() : 0;
  }
  // Opens with stderr captured; answers the result and what was written.
  std::pair<std::expected<std::shared_ptr<ActivityStore>, std::string>, std::string>
  open_capturing() {
    ::testing::internal::CaptureStderr();
    // gtest allows one stderr capture at a time, so the capture begun above has to be collected
    // before this helper runs again.
    auto store = open_activity_store_in(activity_dir());
    return {std::move(store), ::testing::internal::GetCapturedStderr()};
  }
};

// The search resumes one character after each hit, so overlapping matches count: "aa" is found
// twice in "aaa".
std::size_t count_of(const std::string& text, std::string_view needle) {
  std::size_t count = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) {
    ++count;
  }
  return count;
}

TEST_F(ActivityDbTest, FirstStartMakesKeyFileAndSchema) {
  const std::string key = read_file(key_path());
  // 64 hex digits spell a key of 32 bytes.
  EXPECT_EQ(key.size(), 64u);
  EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos) << key;

  struct stat info {};
  ASSERT_EQ(::stat(key_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  EXPECT_TRUE(std::filesystem::exists(db_path()));
  // SQLite normally deletes the -wal and -shm files when the last connection closes, so these
  // checks, and the count of four below, need `store_` to be open.
  EXPECT_TRUE(std::filesystem::exists(activity_dir() / "activity.db-wal"));
  EXPECT_TRUE(std::filesystem::exists(activity_dir() / "activity.db-shm"));
  // Nothing but the key and the database's files: no temporary key file is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(activity_dir()), {}), 4);

  auto db = store_->lock();
  ASSERT_TRUE(db.has_value());
  auto names = Statement::prepare(**db, "SELECT name FROM sqlite_master ORDER BY name");
  ASSERT_TRUE(names.has_value());
  std::vector<std::string> found;
  while (names->step().value_or(false)) found.push_back(names->text(0).value_or("?"));
  // sqlite_master also lists objects SQLite makes by itself, such as the shadow tables of a
  // full-text table, so each name is looked for instead of comparing the whole list.
  for (std::string_view object :
       {"snapshots", "idx_snapshots_ts", "idx_snapshots_last_seen", "idx_snapshots_hash",
        "snapshots_fts", "snapshots_ai", "snapshots_ad", "snapshots_au", "activity_candidates",
        "idx_activity_candidates_status", "prefs"}) {
    EXPECT_THAT(found, ::testing::Contains(std::string(object)));
  }
  auto journal = Statement::prepare(**db, "PRAGMA journal_mode");
  ASSERT_TRUE(journal.has_value());
  ASSERT_EQ(journal->step(), true);
  EXPECT_EQ(journal->text(0).value_or(""), "wal");
  auto synchronous = (*db)->query_i64("PRAGMA synchronous");
  EXPECT_EQ(synchronous.value_or(-1), 1);  // NORMAL
}

TEST_F(ActivityDbTest, ReopenKeepsDataAndKey) {
  add_candidate("a");
  const std::string key = read_file(key_path());
  reopen();
  ASSERT_TRUE(store_);
  EXPECT_EQ(candidate_count(), 1u);
  EXPECT_EQ(read_file(key_path()), key);
}

TEST_F(ActivityDbTest, AcceptsKeyWithSurroundingWhiteSpaceAndUpperCase) {
  add_candidate("a");
  std::string key = read_file(key_path());
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The no-break space takes two bytes in UTF-8, so trimming ASCII blanks alone would leave it
  // behind and the key would be refused.
  const std::string written = " \t" + key + "\n\u00a0";  // no-break space is Unicode white space
  store_.reset();
  write_file(key_path(), written);
  auto [store, log] = open_capturing();
  ASSERT_TRUE(store.has_value()) << store.error();
  store_ = *store;
  EXPECT_EQ(candidate_count(), 1u);
  EXPECT_EQ(log, "");
  // The accepted key is normalised in memory at most: the file keeps its blanks and upper case.
  EXPECT_EQ(read_file(key_path()), written);
}

TEST_F(ActivityDbTest, RefusesMalformedKeyFilesWithoutReset) {
  add_candidate("a");
  store_.reset();
  // Read after the store is released: closing the last connection folds the WAL into the main
  // file, which makes its bytes comparable with those read at the end.
  const std::string database = read_file(db_path());
  // The cases with "g", the inner blank and the "0x" prefix are exactly 64 characters long, so a
  // length check alone would let them through.
  for (const std::string& bad :
       {std::string(63, 'a'), std::string(65, 'a'), std::string(63, 'a') + "g",
        std::string(62, 'a') + " a", std::string("0x") + std::string(62, 'a'), std::string()}) {
    write_file(key_path(), bad);
    auto [store, log] = open_capturing();
    ASSERT_FALSE(store.has_value()) << bad;
    EXPECT_EQ(store.error(), kInvalidKey) << bad;
    EXPECT_EQ(read_file(key_path()), bad);
    EXPECT_EQ(log, "");
  }
  EXPECT_EQ(read_file(db_path()), database);
}

TEST_F(ActivityDbTest, RefusesKeyFileThatIsNotUtf8) {
  store_.reset();
  // The byte FF never occurs in UTF-8. The error differs from kInvalidKey because reading the text
  // fails before the key's form is judged.
  write_file(key_path(), std::string(64, 'a') + "\xff");
  auto [store, log] = open_capturing();
  ASSERT_FALSE(store.has_value());
  EXPECT_THAT(store.error(), StartsWith("read activity key: "));
}

TEST_F(ActivityDbTest, WrongKeyResetsOnceAndKeepsTheKeyFile) {
  add_candidate("a");
  store_.reset();
  // Well-formed hex, so it passes the form check and fails when the database is first read. That
  // is what separates a reset from the refusal of a malformed key.
  const std::string other_key(64, 'c');
  write_file(key_path(), other_key);
  auto [store, log] = open_capturing();
  ASSERT_TRUE(store.has_value()) << store.error();
  store_ = *store;
  EXPECT_EQ(count_of(log, "resetting local DB"), 1u);
  // Comparing the whole log also shows that nothing else was written. SQLCipher reports a wrong
  // key and a file that is no database with the same words.
  EXPECT_EQ(log,
            "[ActivityStore] sqlcipher key check failed: file is not a database; resetting local "
            "DB\n");
  EXPECT_EQ(candidate_count(), 0u);
  EXPECT_EQ(read_file(key_path()), other_key);
  // The new database is made with the kept key: it opens again without a reset.
  auto [again, second_log] = open_capturing();
  // `store_` is still open here, so this is a second connection to the same database.
  EXPECT_TRUE(again.has_value());
  EXPECT_EQ(second_log, "");
}

TEST_F(ActivityDbTest, ForeignFileResetsOnceWithTheSameKey) {
  const std::string key = read_file(key_path());
  store_.reset();
  // Without the old WAL, the text written below is all that SQLite finds. remove() does not fail
  // if closing the store has already deleted the file.
  std::filesystem::remove(activity_dir() / "activity.db-wal");
  write_file(db_path(), "this is not a database, just a text file that sits in its place");
  auto [store, log] = open_capturing();
  ASSERT_TRUE(store.has_value()) << store.error();
  store_ = *store;
  EXPECT_EQ(count_of(log, "resetting local DB"), 1u);
  EXPECT_EQ(read_file(key_path()), key);
  EXPECT_EQ(candidate_count(), 0u);
}

// A missing key file is replaced, whereas an empty one is refused as invalid. The old database
// cannot be read with the new key, hence the reset.
TEST_F(ActivityDbTest, DeletedKeyFileMakesNewKeyAndResets) {
  add_candidate("a");
  const std::string old_key = read_file(key_path());
  store_.reset();
  std::filesystem::remove(key_path());
  auto [store, log] = open_capturing();
  ASSERT_TRUE(store.has_value()) << store.error();
  store_ = *store;
  EXPECT_EQ(count_of(log, "resetting local DB"), 1u);
  const std::string new_key = read_file(key_path());
  EXPECT_TRUE(is_valid_key(new_key));
  EXPECT_NE(new_key, old_key);
  EXPECT_EQ(candidate_count(), 0u);
}

// A locked database fails the same key check as a wrong key, but its contents may be intact, so
// the open has to report the error and delete nothing.
TEST_F(ActivityDbTest, BusyDatabaseIsNotReset) {
  add_candidate("a");
  const std::string key = read_file(key_path());
  store_.reset();

  {
    // Another connection holds the database exclusively.
    auto holder = Database::open(db_path());
    ASSERT_TRUE(holder.has_value());
    // SQLCipher takes a raw key as x'...', and inside an SQL string those quotes are doubled: key
    // ab gives 'x''ab'''. It has to be set before the first access to the database.
    ASSERT_TRUE(holder->exec("PRAGMA key = 'x''" + key + "''';").has_value());
    // In WAL mode BEGIN EXCLUSIVE alone still admits readers; the exclusive locking mode is what
    // keeps the second connection out.
    auto locked = holder->exec(
        "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; "
        "INSERT INTO prefs (key, value) VALUES ('held', '1');");
    ASSERT_TRUE(locked.has_value()) << locked.error();

    auto [store, log] = open_capturing();
    ASSERT_FALSE(store.has_value());
    EXPECT_THAT(store.error(), StartsWith("sqlcipher key check failed: "));
    EXPECT_THAT(store.error(), HasSubstr("locked"));
    EXPECT_EQ(log, "");
    ASSERT_TRUE(holder->exec("ROLLBACK;").has_value());
  }
  // In exclusive locking mode the lock outlives the ROLLBACK and goes when `holder` closes at the
  // end of the block, so this open has to come after it.
  store_ = open();
  ASSERT_TRUE(store_);
  EXPECT_EQ(candidate_count(), 1u);
  EXPECT_EQ(read_file(key_path()), key);
}

TEST_F(ActivityDbTest, TightensAKeyFileOthersCanRead) {
  store_.reset();
  ASSERT_EQ(::chmod(key_path().c_str(), 0644), 0);
  store_ = open();
  ASSERT_TRUE(store_);
  struct stat info {};
  ASSERT_EQ(::stat(key_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(ActivityDbErrors, FolderThatCannotBeMade) {
  testing::TempDir dir;
  write_file(dir.path() / "activity", "a file where the folder should be");
  auto store = open_activity_store_in(dir.path() / "activity");
  ASSERT_FALSE(store.has_value());
  EXPECT_THAT(store.error(), StartsWith("create activity dir: "));
}

TEST(ActivityDbErrors, DatabaseThatCannotBeOpened) {
  testing::TempDir dir;
  // A folder in the database's place lets the folder and key steps succeed, so the failure comes
  // from opening the file and carries that step's prefix.
  std::filesystem::create_directories(dir.path() / "activity" / "activity.db");
  auto store = open_activity_store_in(dir.path() / "activity");
  ASSERT_FALSE(store.has_value());
  EXPECT_THAT(store.error(), StartsWith("open activity db: "));
}

TEST_F(ActivityDbTest, PoisonedStoreRefusesMigration) {
  testing::break_lock(*store_);
  // The poisoned lock's error comes back as it is, without the "migrate activity db: " prefix that
  // a failing statement gets.
  EXPECT_EQ(testing::error_of(migrate_activity_db(*store_)), kPoisoned);
}

TEST_F(ActivityDbTest, AFailingSchemaStatementIsReportedWithOnePrefix) {
  // A view where a table belongs: its index cannot be made.
  testing::exec(*store_,
                "DROP TABLE activity_candidates;"
                "CREATE VIEW activity_candidates AS SELECT 1 AS status, 2 AS created_at;");
  store_.reset();
  // Dropping the table dropped its indexes as well, so this open tries to make them again, and
  // SQLite refuses to index a view.
  auto store = open_activity_store_in(activity_dir());
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error(), "migrate activity db: views may not be indexed");
}

TEST_F(ActivityDbTest, MigrationIsIdempotent) {
  add_candidate("a");
  // Opening the store has already created the schema, so this is a second run over existing tables
  // and a stored row.
  ASSERT_TRUE(migrate_activity_db(*store_).has_value());
  EXPECT_EQ(candidate_count(), 1u);
}

}  // namespace
}  // namespace velka::activity_store
