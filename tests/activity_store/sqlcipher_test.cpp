// The bundled SQLCipher engine: version 4, and FTS5 with the porter tokenizer.
#include <gtest/gtest.h>

#include "activity_store/sqlite.h"
#include "activity_store/test_support.h"

namespace velka::activity_store {
namespace {

using testing::TempDir;

// Opens a database and sets its key before anything else, because SQLCipher needs the key before
// the first page is read. The doubled quotes put an x'...' literal inside the SQL string: 64 hex
// digits, taken as a raw 32-byte key instead of a passphrase.
Database open_keyed(const std::filesystem::path& path) {
  auto db = Database::open(path);
  EXPECT_TRUE(db.has_value()) << db.error();
  EXPECT_TRUE(db->exec("PRAGMA key = 'x''" + std::string(64, 'a') + "''';").has_value());
  return std::move(*db);
}

TEST(SqlCipher, ReportsCipherVersionFour) {
  TempDir dir;
  Database db = open_keyed(dir.path() / "v.db");
  auto statement = Statement::prepare(db, "PRAGMA cipher_version");
  ASSERT_TRUE(statement.has_value()) << statement.error();
  ASSERT_EQ(statement->step(), true);
  auto version = statement->text(0);
  ASSERT_TRUE(version.has_value()) << version.error();
  EXPECT_TRUE(version->starts_with("4.")) << *version;
}

TEST(SqlCipher, Fts5PorterTokenizerMatchesStems) {
  TempDir dir;
  Database db = open_keyed(dir.path() / "fts.db");
  // The first row has no bare word "run". It is found because the tokenizer reduces "running" to
  // that stem when the row is indexed.
  ASSERT_TRUE(db.exec("CREATE VIRTUAL TABLE t USING fts5(body, tokenize='porter unicode61');"
                      "INSERT INTO t(body) VALUES ('the runners were running'), ('nothing');")
                  .has_value());
  auto count = db.query_i64("SELECT count(*) FROM t WHERE t MATCH 'run'");
  ASSERT_TRUE(count.has_value()) << count.error();
  EXPECT_EQ(*count, 1);
}

TEST(SqlCipher, EncryptsTheFile) {
  TempDir dir;
  {
    // The inner block closes the connection before the file is read, so the bytes checked below
    // are what was left on disk.
    Database db = open_keyed(dir.path() / "enc.db");
    ASSERT_TRUE(
        db.exec("CREATE TABLE t(x TEXT); INSERT INTO t VALUES ('plain words here');").has_value());
  }
  const std::string bytes = testing::read_file(dir.path() / "enc.db");
  // An unencrypted SQLite file begins with this text.
  EXPECT_FALSE(bytes.starts_with("SQLite format 3"));
  EXPECT_EQ(bytes.find("plain words here"), std::string::npos);
}

TEST(SqlCipher, WrongKeyFailsAtFirstReadAsNotADatabase) {
  TempDir dir;
  {
    Database db = open_keyed(dir.path() / "k.db");
    // Creating a table writes encrypted pages. Without them there would be nothing for the second
    // key to fail on.
    ASSERT_TRUE(db.exec("CREATE TABLE t(x);").has_value());
  }
  auto db = Database::open(dir.path() / "k.db");
  ASSERT_TRUE(db.has_value());
  // Setting a wrong key succeeds, since nothing is decrypted yet. The error appears at the query
  // below, so a caller has to read something to find out whether the key fits.
  ASSERT_TRUE(db->exec("PRAGMA key = 'x''" + std::string(64, 'b') + "''';").has_value());
  auto count = db->query_i64("SELECT count(*) FROM sqlite_master");
  ASSERT_FALSE(count.has_value());
  EXPECT_EQ(count.error(), "file is not a database");
  // 26 is SQLite's SQLITE_NOTADB.
  EXPECT_EQ(db->error_code(), 26);
}

}  // namespace
}  // namespace velka::activity_store
