// The preference rows: reading with defaults, the boolean and trigger rules, saving.
#include "activity_store/prefs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "activity_store/test_support.h"

namespace velka::activity_store {
namespace {

using testing::exec;
using testing::StoreTest;

class PrefsTest : public StoreTest {
 protected:
  // The value goes into the statement as raw SQL, so the caller picks the storage type: "'1'"
  // stores text, "1" a number and "X'31'" a blob. INSERT OR REPLACE lets a test write the same key
  // again with another value.
  void put(std::string_view key, std::string_view value_sql) {
    exec(*store_, "INSERT OR REPLACE INTO prefs (key, value) VALUES ('" + std::string(key) + "', " +
                      std::string(value_sql) + ")");
  }
  // Every row as key=value lines in key order.
  std::string rows() {
    // The guard stays alive until the function returns, because the statement runs on the
    // connection it protects.
    auto db = store_->lock();
    EXPECT_TRUE(db.has_value());
    auto statement = Statement::prepare(**db, "SELECT key, value FROM prefs ORDER BY key");
    EXPECT_TRUE(statement.has_value());
    std::string out;
    // A failed step ends the loop just as the last row does. A column that cannot be read as text
    // shows up as "?", so it still breaks the comparison in the calling test.
    while (statement->step().value_or(false)) {
      out += statement->text(0).value_or("?") + "=" + statement->text(1).value_or("?") + "\n";
    }
    return out;
  }
};

TEST_F(PrefsTest, FreshDatabaseLoadsDefaults) {
  EXPECT_EQ(load_prefs(*store_), BrimwatchPrefs{});
  const BrimwatchPrefs defaults;
  EXPECT_FALSE(defaults.capture_enabled);
  EXPECT_FALSE(defaults.capture_text);
  EXPECT_TRUE(defaults.brimwatch_enabled);
  EXPECT_TRUE(defaults.dictation_enabled);
  EXPECT_EQ(defaults.hotkey_trigger, 1);
  // Loading defaults must not write them: the table is still empty after the load above.
  EXPECT_EQ(rows(), "");
}

TEST_F(PrefsTest, BooleanRule) {
  // Each value is read once with a default of false and once with a default of true. Any text row
  // therefore decides the result by itself: 'yes' gives false even where the default is true.
  // Letter case is folded for ASCII only, and spaces are not trimmed.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"'1'", true},    {"'true'", true}, {"'TRUE'", true},   {"'True'", true},
      {"'tRuE'", true}, {"'yes'", false}, {"'01'", false},    {"'true '", false},
      {"''", false},    {"'0'", false},   {"'false'", false}, {"'ｔｒｕｅ'", false},
  };
  for (const auto& [value, expected] : cases) {
    put("capture_enabled", value);
    put("brimwatch_enabled", value);
    // The lock is taken after both writes and released at the end of each pass, since put() locks
    // the same store itself.
    auto db = store_->lock();
    ASSERT_TRUE(db.has_value());
    EXPECT_EQ(read_bool_pref(**db, "capture_enabled", false), expected) << value;
    EXPECT_EQ(read_bool_pref(**db, "brimwatch_enabled", true), expected) << value;
  }
}

TEST_F(PrefsTest, RowsThatAreNotTextTakeTheirDefaults) {
  // The column's text affinity turns numbers into text; a blob stays a blob.
  put("capture_enabled", "X'31'");
  put("brimwatch_enabled", "X'30'");
  put("hotkey_trigger", "X'32'");
  put("hud_hotkeys", "X'5B5D'");
  // This is the one number among the blobs. It is stored as the text 1 and so reads as true, while
  // the blob rows count as absent.
  put("capture_text", "1");
  const BrimwatchPrefs prefs = load_prefs(*store_);
  EXPECT_FALSE(prefs.capture_enabled);
  EXPECT_TRUE(prefs.brimwatch_enabled);
  EXPECT_EQ(prefs.hotkey_trigger, 1);
  EXPECT_EQ(prefs.hud_hotkeys, "");
  EXPECT_TRUE(prefs.capture_text);
}

TEST(PrefsTrigger, ParseRule) {
  // One optional sign may precede the digits, and nothing else may surround them. A value one past
  // the 32-bit maximum, 2147483648, gives no result instead of wrapping.
  const std::vector<std::pair<std::string, std::optional<std::int32_t>>> cases = {
      {"0", 0},
      {"2", 2},
      {"+2", 2},
      {"-7", -7},
      {"-2147483648", std::numeric_limits<std::int32_t>::min()},
      {"2147483647", std::numeric_limits<std::int32_t>::max()},
      {"2147483648", std::nullopt},
      {" 2", std::nullopt},
      {"2 ", std::nullopt},
      {"2.0", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-2", std::nullopt},
      {"--2", std::nullopt},
      {"0x2", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_trigger(text), expected) << text;
}

TEST_F(PrefsTest, LoadsEveryRow) {
  // The booleans and the trigger are set to the opposite of, or a value other than, their
  // defaults, so a row that was skipped would show in the comparison.
  put("capture_enabled", "'true'");
  put("capture_text", "'1'");
  put("brimwatch_enabled", "'0'");
  put("dictation_enabled", "'no'");
  put("hotkey_trigger", "'+2'");
  put("hud_hotkeys", "'[1]'");
  put("dictation_hotkeys", "'[2]'");
  // Hotkey lists are passed on as stored text. Loading does not parse them, so broken JSON comes
  // back unchanged.
  put("field_hotkeys", "'not even json'");
  EXPECT_EQ(load_prefs(*store_),
            (BrimwatchPrefs{true, true, false, false, 2, "[1]", "[2]", "not even json"}));
  // Text that parse_trigger rejects falls back to the default of 1, not to the 2 that was stored
  // before.
  put("hotkey_trigger", "'2.0'");
  EXPECT_EQ(load_prefs(*store_).hotkey_trigger, 1);
}

TEST_F(PrefsTest, SavedRowsHaveExactBytesAfterReopen) {
  const BrimwatchPrefs prefs{true, false, true, false, -3, R"([{"a":"⌘"}])", "[]", ""};
  ASSERT_TRUE(save_prefs(*store_, prefs).has_value());
  ASSERT_TRUE(save_prefs(*store_, prefs).has_value());  // updates in place
  reopen();
  ASSERT_TRUE(store_);
  // An empty hotkey list is saved as a row with empty text, not left out, and the second save
  // added no extra rows.
  EXPECT_EQ(rows(),
            "brimwatch_enabled=1\ncapture_enabled=1\ncapture_text=0\ndictation_enabled=0\n"
            "dictation_hotkeys=[]\nfield_hotkeys=\nhotkey_trigger=-3\n"
            "hud_hotkeys=[{\"a\":\"⌘\"}]\n");
  EXPECT_EQ(load_prefs(*store_), prefs);
}

TEST_F(PrefsTest, FailingRowStopsTheSaveKeepingEarlierRows) {
  // The trigger lets the four boolean rows through and aborts at hotkey_trigger. The save is not
  // one transaction: the earlier rows stay, and the three hotkey lists are not written.
  exec(*store_,
       "CREATE TRIGGER refuse_trigger BEFORE INSERT ON prefs WHEN NEW.key = 'hotkey_trigger' "
       "BEGIN SELECT RAISE(ABORT, 'refused by test'); END;");
  const auto saved = save_prefs(*store_, BrimwatchPrefs{});
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), "save pref hotkey_trigger: refused by test");
  EXPECT_EQ(rows(),
            "brimwatch_enabled=1\ncapture_enabled=0\ncapture_text=0\ndictation_enabled=1\n");
}

TEST_F(PrefsTest, PoisonedStoreLoadsDefaultsAndSavesNothing) {
  // The stored value differs from the default, so getting the default back shows that the row was
  // not read. Loading hides the broken lock from its caller, while saving reports it.
  put("capture_enabled", "'1'");
  testing::break_lock(*store_);
  EXPECT_EQ(load_prefs(*store_), BrimwatchPrefs{});
  EXPECT_EQ(testing::error_of(save_prefs(*store_, BrimwatchPrefs{})), kPoisoned);
}

}  // namespace
}  // namespace velka::activity_store
