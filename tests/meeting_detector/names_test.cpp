/*
 * Checks the helpers that turn a pid into a name and a name into a kind of session: lower-casing
 * and cutting UTF-8 text, normalising process names, following parent ids and matching against the
 * name tables. The parent walks run on a ProcessTable over scripted processes, which reads a
 * process when first asked for it and remembers the answer. Both walks have a length limit, and
 * the chains here are built to end just inside and just outside it.
 */
#include <gtest/gtest.h>

#include "meeting_detector/name_tables.h"
#include "meeting_detector/process_table.h"
#include "meeting_detector/unicode_text.h"
#include "platform/fake/scripted_detection.h"

namespace velka::meeting_detector {
namespace {

TEST(ToLower, FoldsUnicodeAndReplacesBrokenBytes) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"ZOOM", "zoom"},
      {"Ärger ÖL", "ärger öl"},
      {"МИР", "мир"},
      {"\u212a", "k"},                      // Kelvin sign
      {"\u0130stanbul", "i\u0307stanbul"},  // the full mapping of the dotted capital I
      {"a\xff"
       "b",
       "a\ufffd"
       "b"},
      {"\xe2\x80", "\ufffd\ufffd"},            // a cut sequence
      {"\xc0\xaf", "\ufffd\ufffd"},            // an overlong form
      {"\xed\xa0\x80", "\ufffd\ufffd\ufffd"},  // a surrogate
      {"\U0001F600 Meet", "\U0001F600 meet"},
  };
  for (const Case& c : cases) EXPECT_EQ(to_lower(c.in), c.out) << c.in;
}

TEST(FirstCharacters, CountsCharactersNotBytes) {
  // Two characters are five bytes here, two for the accented letter and three for the dash.
  EXPECT_EQ(first_characters("é\u2014x", 2), "é\u2014");
  EXPECT_EQ(first_characters("abc", 5), "abc");
  EXPECT_EQ(first_characters("abc", 0), "");
}

// The ending is removed whatever its case, but only at the very end, so "tool.exe.bak" stays
// whole. A name that is nothing but the ending becomes empty.
TEST(ProcessNames, AreLowerCasedWithoutAnExeEnding) {
  EXPECT_EQ(normalize_process_name("Zoom.exe"), "zoom");
  EXPECT_EQ(normalize_process_name("MSEdgeWebView2.EXE"), "msedgewebview2");
  EXPECT_EQ(normalize_process_name("tool.exe.bak"), "tool.exe.bak");
  EXPECT_EQ(normalize_process_name(".exe"), "");
  EXPECT_EQ(normalize_process_name("Discord"), "discord");
}

// A table over scripted processes; this process is 1.
class Table {
 public:
  // table_ already exists when the processes are set. That works because it asks its source at
  // each first lookup instead of reading everything when built.
  explicit Table(const std::vector<platform::ProcessEntry>& processes) {
    processes_.set(processes);
  }
  // Implicit on purpose of use: a Table can be passed straight to the functions that take a
  // ProcessTable&.
  operator ProcessTable&() { return table_; }
  // Counts the questions that reached the scripted source, not the calls of find.
  std::size_t lookups() const { return processes_.lookups(); }

 private:
  platform::fake::ScriptedProcesses processes_{1};
  // Built from processes_, so it must be declared after it.
  ProcessTable table_{processes_};
};

TEST(ProcessTable, ReadsEachProcessOnceWithItsNameNormalised) {
  Table table({{5, 1, "New.exe"}});
  ProcessTable& processes = table;
  ASSERT_NE(processes.find(5), nullptr);
  EXPECT_EQ(processes.find(5)->name, "new");
  EXPECT_EQ(processes.find(5)->parent_pid, 1u);
  EXPECT_EQ(processes.find(6), nullptr);
  EXPECT_EQ(processes.find(6), nullptr);
  // Five calls of find, two lookups: one for 5 and one for 6. That a process is missing is
  // remembered too.
  EXPECT_EQ(table.lookups(), 2u);
}

// Pid 12 goes over 11 to 10 and becomes "slack". When no host is found, the answer is the name of
// the process the walk started from, not of the last one reached. That is why 57 has a different
// helper name from the rest of its chain.
TEST(ProcessNameForPid, NamesWebViewHelpersAfterTheirHost) {
  Table table({
      {10, 1, "slack"},
      {11, 10, "WebKitWebProcess"},
      {12, 11, "msedgewebview2"},
      {20, 20, "msedgewebview2"},      // its own parent
      {30, 31, "QtWebEngineProcess"},  // parent not in the table
      {40, 0, "webkitgpuprocess"},
      // Seven helpers in a chain below "top": the walk gives up after six.
      {50, 1, "top"},
      {51, 50, "msedgewebview2"},
      {52, 51, "msedgewebview2"},
      {53, 52, "msedgewebview2"},
      {54, 53, "msedgewebview2"},
      {55, 54, "msedgewebview2"},
      {56, 55, "msedgewebview2"},
      {57, 56, "webkitwebprocess"},
  });
  EXPECT_EQ(process_name_for_pid(table, 12), "slack");
  EXPECT_EQ(process_name_for_pid(table, 20), "msedgewebview2");
  EXPECT_EQ(process_name_for_pid(table, 30), "qtwebengineprocess");
  EXPECT_EQ(process_name_for_pid(table, 40), "webkitgpuprocess");
  EXPECT_EQ(process_name_for_pid(table, 55), "top");             // the sixth process examined
  EXPECT_EQ(process_name_for_pid(table, 56), "msedgewebview2");  // six helpers: gives up
  EXPECT_EQ(process_name_for_pid(table, 57), "webkitwebprocess");
  // An unknown pid still gets a printable name.
  EXPECT_EQ(process_name_for_pid(table, 77), "pid 77");
}

TEST(BelongsToProcess, FollowsAtMostSevenParents) {
  // 100 is this program; 101..109 a chain of descendants.
  std::vector<platform::ProcessEntry> chain = {{100, 1, "velka"}};
  // Each parent is the pid below, so 107 reaches 100 in seven steps.
  for (std::uint32_t pid = 101; pid <= 109; ++pid) chain.push_back({pid, pid - 1, "child"});
  chain.push_back({200, 200, "loop"});
  chain.push_back({300, 0, "orphan"});
  Table table(chain);
  EXPECT_TRUE(belongs_to_process(table, 100, 100));
  EXPECT_TRUE(belongs_to_process(table, 107, 100));   // eight ids compared: 107..100
  EXPECT_FALSE(belongs_to_process(table, 108, 100));  // 100 would be the ninth
  // A process that is its own parent must not keep the walk going for ever.
  EXPECT_FALSE(belongs_to_process(table, 200, 100));
  EXPECT_FALSE(belongs_to_process(table, 300, 100));
  EXPECT_FALSE(belongs_to_process(table, 400, 100));  // not in the table
  Table empty({});
  // The starting pid is compared before any parent is needed, so an empty table is enough for the
  // program itself but not for its child.
  EXPECT_TRUE(belongs_to_process(empty, 100, 100));
  EXPECT_FALSE(belongs_to_process(empty, 101, 100));
}

TEST(ClassifyProcess, FirstMatchingTableWins) {
  struct Case {
    const char* name;
    SessionKind kind;
  };
  // The order tested is own names, dictation, meeting, browser: "whisper-teams" matches two tables
  // and is dictation. Not every name matches as a part of a longer one: "dia" is a browser,
  // "media" is not.
  const Case cases[] = {
      {"velka", SessionKind::Other},
      {"velka-zoom", SessionKind::Other},  // own names come first
      {"whisper-teams", SessionKind::Dictation},
      {"nerd-dictation", SessionKind::Dictation},
      {"talon", SessionKind::Dictation},
      {"zoom", SessionKind::Meeting},
      {"zoomwebviewhost", SessionKind::Meeting},
      {"discordcanary", SessionKind::Meeting},
      {"chrome-zoom", SessionKind::Meeting},  // meeting names before browsers
      {"chromium", SessionKind::Browser},
      {"vivaldi-bin", SessionKind::Browser},
      {"firefox-esr", SessionKind::Browser},
      {"dia", SessionKind::Browser},
      {"media", SessionKind::Other},
      {"pavucontrol", SessionKind::Other},
  };
  for (const Case& c : cases) EXPECT_EQ(classify_process(c.name), c.kind) << c.name;
}

TEST(MeetingAppDisplayName, EveryMeetingNameHasADisplayName) {
  // Ties the two tables together. A new meeting name fails here if it has no display name or if an
  // earlier table claims it first.
  for (const std::string_view name : MEETING_PROCESS_NAMES) {
    EXPECT_EQ(classify_process(name), SessionKind::Meeting) << name;
    EXPECT_FALSE(meeting_app_display_name(name).empty()) << name;
  }
  EXPECT_EQ(meeting_app_display_name("cpthost"), "Zoom");
  EXPECT_EQ(meeting_app_display_name("msteams"), "Microsoft Teams");
  EXPECT_EQ(meeting_app_display_name("atmgr"), "Webex");
  EXPECT_EQ(meeting_app_display_name("slack"), "Slack Huddle");
  EXPECT_EQ(meeting_app_display_name("g2mcomm"), "GoToMeeting");
  EXPECT_EQ(meeting_app_display_name("phoneexperiencehost"), "Phone");
  EXPECT_EQ(meeting_app_display_name("zoom-teams"), "Zoom");  // first row wins
  // Without a matching row the answer is empty, which is what the loop above relies on.
  EXPECT_EQ(meeting_app_display_name("chrome"), "");
}

}  // namespace
}  // namespace velka::meeting_detector
