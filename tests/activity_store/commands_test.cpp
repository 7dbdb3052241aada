// The activity commands through the real dispatcher on the headless backend.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <regex>

#include "activity_store/test_support.h"
#include "assistant/brimwatch_window.h"
#include "assistant/hotkey_registry.h"
#include "assistant/setup.h"
#include "assistant/text_insertion.h"
#include "base/manual_clock.h"
#include "framework/headless/runner.h"
#include "lib/commands/dispatcher.h"

namespace velka::activity_store {
namespace {

using assistant::bar_position;
using assistant::hotkey_registry;
using assistant::insert_text;
using assistant::InsertAttempts;
using assistant::InsertRequest;
using assistant::open_and_manage;
using framework::LogicalSize;
using framework::Monitor;
using framework::PhysicalPosition;
using framework::headless::HeadlessBackend;
using framework::headless::Runner;
using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Holds the "err " prefix that call() puts before an error, so a test can compare it with an
// answer directly. The flags text below is built the same way.
constexpr std::string_view kStoreMissing = "err activity store not initialized";
constexpr std::string_view kFlagsMissing = "err activity flags not initialized";
// Carries no "ok " prefix, because HotkeyTrigger also parses it as JSON. Where it is compared with
// an answer as text, the order of the fields counts too.
constexpr std::string_view kDefaultStatus =
    R"({"hud":[{"kind":"chord","keyCode":49,"mods":["command"],"label":"⌘ Space"}],)"
    R"("dictation":[{"kind":"hold","keyCode":63,"mods":[],"label":"Hold Fn"}],)"
    R"("field":[{"kind":"double-tap","keyCode":58,"mods":[],"label":"Double-tap Left Option"}],)"
    R"("running":false})";

// Fixture for the activity commands. A test calls start() itself, since some need other monitors
// or no store, and may call it again after runner_.reset() to imitate a restart. Commands go in by
// name through call(), while rows and windows are prepared and checked behind the commands' back,
// through the store and the backend.
class CommandsTest : public ::testing::Test {
 protected:
  // Starts the application with its data folder in a private directory (or, without a store, in
  // a place where no folder can be made).
  void start(std::vector<Monitor> monitors = {framework::headless::default_monitor()},
             bool with_store = true) {
    // The path is the same for each start() within one test, so a second start finds the rows that
    // the first one left.
    std::filesystem::path data_home = dir_.path() / "data";
    // A plain file where the data folder belongs makes creating a folder below it fail, which is
    // how the store becomes unavailable.
    if (!with_store) testing::write_file(data_home, "a file, not a folder");
    env_.emplace("XDG_DATA_HOME", data_home.string());

    auto backend = std::make_unique<HeadlessBackend>(std::move(monitors));
    // The raw pointer has to be taken before the unique_ptr is moved into build(). From then on
    // the application side owns the backend, and backend_ merely watches it.
    backend_ = backend.get();
    framework::Context context;
    context.config.identifier = "com.quillmoor.velka";
    framework::Builder builder;
    builder.invoke_handler(lib::commands::invoke_handler);
    // The application shares the fixture's clock, so times that commands store or measure from
    // agree with now_ms(). Candidates relies on this when it compares createdAt.
    builder.manage(std::shared_ptr<base::Clock>(clock_));
    builder.setup([](const framework::AppHandle& app) { open_and_manage(app); });
    auto app = builder.build(std::move(context), std::move(backend));
    // A fatal assertion needs a void function and returns from start() alone. On failure runner_
    // keeps no application.
    ASSERT_TRUE(app.has_value()) << app.error();
    ::testing::internal::CaptureStderr();
    // Setup output appears while the Runner is being constructed, so the capture spans just this
    // step. It has to be closed here because Google Test allows one stderr capture at a time and
    // several tests open their own later.
    runner_.emplace(std::move(*app), *backend_);
    setup_log_ = ::testing::internal::GetCapturedStderr();
  }

  // "ok JSON" or "err TEXT", as a page would see the answer.
  std::string call(const std::string& name, const json& args = json::object()) {
    // Goes through the Runner by command name, so argument parsing and error encoding are covered
    // along with the command itself.
    const auto response = runner_->invoke(name, args);
    if (const auto* answer = std::get_if<framework::JsonAnswer>(&response)) {
      return "ok " + answer->text;
    }
    if (const auto* error = std::get_if<framework::ErrorAnswer>(&response)) {
      // Errors travel as JSON. Parsing without exceptions yields a discarded value on bad input,
      // which is not a string, so the raw text is shown instead. A JSON string loses its quotes,
      // which lets tests compare the plain message.
      const auto text = json::parse(error->json, nullptr, false);
      return "err " + (text.is_string() ? text.get<std::string>() : error->json);
    }
    // Whatever is neither a JSON answer nor an error is reduced to this marker, so it matches no
    // "ok " or "err " expectation.
    return "bytes";
  }
  // For answers whose content is examined. An error is recorded as a test failure and gives a null
  // JSON value, so the test goes on; otherwise the three characters of "ok " are cut off before
  // parsing.
  json ok_json(const std::string& name, const json& args = json::object()) {
    const std::string answer = call(name, args);
    EXPECT_THAT(answer, StartsWith("ok ")) << name << " " << args;
    return answer.starts_with("ok ") ? json::parse(answer.substr(3)) : json();
  }

  // Looked up anew on each call, so after a restart it gives the store of the current application.
  std::shared_ptr<ActivityStore> store() { return runner_->app().try_state<ActivityStore>(); }

  // Inserts a row straight into the table, which lets a test choose times that no command would
  // accept as arguments. In a new database the rows get the ids 1, 2, 3 and so on, which
  // SnapshotsById counts on.
  void add_snapshot(std::int64_t ts, std::int64_t last_seen_at,
                    std::optional<std::string> app = std::nullopt,
                    std::optional<std::int64_t> duration_ms = std::nullopt,
                    std::string content = "") {
    // The lock is held until this helper returns, so it is free again before the test sends its
    // next command.
    auto db = store()->lock();
    ASSERT_TRUE(db.has_value());
    auto statement =
        Statement::prepare(**db,
                           "INSERT INTO snapshots (ts, last_seen_at, app, duration_ms, content, "
                           "content_hash) VALUES (?1, ?2, ?3, ?4, ?5, 'h')");
    ASSERT_TRUE(statement.has_value());
    ASSERT_TRUE(statement->bind(1, ts).has_value());
    ASSERT_TRUE(statement->bind(2, last_seen_at).has_value());
    // A parameter that is not bound stays NULL in SQLite. AppUsageClampsWindow needs that to tell
    // a missing app or duration from an empty or zero one.
    if (app) {
      ASSERT_TRUE(statement->bind(3, std::string_view(*app)).has_value());
    }
    if (duration_ms) {
      ASSERT_TRUE(statement->bind(4, *duration_ms).has_value());
    }
    ASSERT_TRUE(statement->bind(5, std::string_view(content)).has_value());
    // False means that the statement finished without giving a row, as an INSERT does. An error
    // would not compare equal to false either.
    ASSERT_EQ(statement->step(), false);
  }

  // The preference rows as key=value lines in key order.
  std::string pref_rows() {
    // Reads the table itself, so it shows what was saved and not what the running application
    // holds in memory. No rows give an empty string.
    auto db = store()->lock();
    EXPECT_TRUE(db.has_value());
    // Fatal assertions cannot be used in a function that returns a value, hence the explicit way
    // out after the EXPECT.
    if (!db) return {};
    auto statement = Statement::prepare(**db, "SELECT key, value FROM prefs ORDER BY key");
    std::string out;
    // A failing step ends the loop just as the last row does.
    while (statement->step().value_or(false)) {
      out += statement->text(0).value_or("?") + "=" + statement->text(1).value_or("?") + "\n";
    }
    return out;
  }

  // The window carries the label that the overlay commands look for. Its default height of 84
  // equals the height after a reset, so tests that check a reset pass 300 instead.
  void create_bar(bool visible, double height = 84) {
    framework::WindowConfig config;
    config.label = "brimwatch";
    config.width = 640;
    config.height = height;
    config.visible = visible;
    // Created without focus, so that a focused bar in FocusPlacesAVisibleBar is the command's
    // doing.
    config.focus = false;
    ASSERT_TRUE(backend_->create_window(config).has_value());
  }
  // Returns a copy of the window's state at this moment, so a record taken before a command can be
  // compared with one taken after it. value() throws if there is no bar, so create_bar() has to
  // come first.
  framework::headless::WindowRecord bar() { return backend_->window("brimwatch").value(); }
  PhysicalPosition bar_position_now() { return backend_->outer_position("brimwatch").value(); }

  // The commands' time: still, so that windows measured from "now" hold exactly.
  std::int64_t now_ms() const {
    return static_cast<std::int64_t>(base::unix_millis(clock_->wall_now()));
  }

  // Members are destroyed in reverse order: the application in runner_ ends first, then the
  // environment variable's guard goes, and the directory last. Moving runner_ above dir_ would
  // remove the directory under a running application.
  testing::TempDir dir_;
  std::optional<testing::ScopedEnv> env_;
  // Belongs to the fixture and not to one application, so time does not jump when a test restarts.
  std::shared_ptr<base::ManualClock> clock_ = std::make_shared<base::ManualClock>();
  // Not owned. It is set anew by each start() and must not be used between runner_.reset() and the
  // next start().
  HeadlessBackend* backend_ = nullptr;
  // Optional so that a test can end the application in the middle and start another.
  std::optional<Runner> runner_;
  std::string setup_log_;
};

// Switches.

TEST_F(CommandsTest, FreshStatusAndNoRowsUntilAChange) {
  // The status is complete although the table is still empty, so the defaults come from the
  // program and not from stored rows.
  start();
  EXPECT_EQ(setup_log_, "");
  EXPECT_EQ(call("activity_status"),
            R"(ok {"axAuthorized":false,"brimwatchEnabled":true,"captureText":false,)"
            R"("dictationEnabled":true,"enabled":false})");
  EXPECT_EQ(pref_rows(), "");
  EXPECT_EQ(call("activity_set_dictation_enabled", {{"enabled", false}}), "ok null");
  // Changing one switch writes the whole set of eight rows, hotkeys included. Anyone adding a
  // preference has to extend this text at its place in key order.
  EXPECT_EQ(pref_rows(),
            "brimwatch_enabled=1\ncapture_enabled=0\ncapture_text=0\ndictation_enabled=0\n"
            "dictation_hotkeys=[{\"kind\":\"hold\",\"keyCode\":63,\"mods\":[],\"label\":\"Hold "
            "Fn\"}]\n"
            "field_hotkeys=[{\"kind\":\"double-tap\",\"keyCode\":58,\"mods\":[],\"label\":"
            "\"Double-tap Left Option\"}]\n"
            "hotkey_trigger=0\n"
            "hud_hotkeys=[{\"kind\":\"chord\",\"keyCode\":49,\"mods\":[\"command\"],\"label\":"
            "\"⌘ Space\"}]\n");
}

TEST_F(CommandsTest, SwitchesComeBackAfterARestart) {
  start();
  // These values differ from the fresh ones, so finding them after the restart shows that they
  // were loaded.
  ASSERT_EQ(call("activity_set_enabled", {{"enabled", true}, {"captureText", true}}), "ok null");
  ASSERT_EQ(call("activity_set_dictation_enabled", {{"enabled", false}}), "ok null");
  ASSERT_EQ(call("activity_set_hotkey_trigger", {{"trigger", 2}}), "ok null");
  // Ends the first application before the second opens the same data folder.
  runner_.reset();
  start();
  EXPECT_EQ(call("activity_status"),
            R"(ok {"axAuthorized":false,"brimwatchEnabled":true,"captureText":true,)"
            R"("dictationEnabled":false,"enabled":true})");
  // Hotkeys are stored but not restored.
  EXPECT_EQ(call("activity_hotkey_status"), "ok " + std::string(kDefaultStatus));
  // The stored trigger is still 2 although the status shows the default hotkeys, so starting up
  // does not overwrite the row.
  EXPECT_THAT(pref_rows(), HasSubstr("hotkey_trigger=2\n"));
}

TEST_F(CommandsTest, SetEnabledRules) {
  start();
  // Asks again on each use, so each check sees the state after the latest command. The steps below
  // build on one another and cannot be reordered.
  auto flags = [&] { return ok_json("activity_status"); };

  // Without captureText the current value is kept, which is still false here.
  ASSERT_EQ(call("activity_set_enabled", {{"enabled", true}}), "ok null");
  EXPECT_EQ(flags()["enabled"], true);
  EXPECT_EQ(flags()["captureText"], false);
  EXPECT_EQ(flags()["brimwatchEnabled"], true);

  // Switching the assistant on while it is already on changes nothing else.
  ASSERT_EQ(call("activity_set_enabled", {{"enabled", false}, {"brimwatchEnabled", true}}),
            "ok null");
  EXPECT_EQ(flags()["enabled"], false);
  EXPECT_EQ(flags()["captureText"], false);

  // Brings the assistant to off, as the next step needs a real change from off to on.
  ASSERT_EQ(call("activity_set_enabled", {{"enabled", false}, {"brimwatchEnabled", false}}),
            "ok null");
  EXPECT_EQ(flags()["brimwatchEnabled"], false);

  // Switching it on from off turns capture and text capture on, whatever was asked.
  ASSERT_EQ(call("activity_set_enabled",
                 {{"enabled", false}, {"captureText", false}, {"brimwatchEnabled", true}}),
            "ok null");
  // The request said false for both enabled and captureText, yet both are true now.
  EXPECT_EQ(flags(), json::parse(R"({"axAuthorized":false,"brimwatchEnabled":true,)"
                                 R"("captureText":true,"dictationEnabled":true,"enabled":true})"));

  // Null optional switches are not given.
  ASSERT_EQ(call("activity_set_enabled",
                 {{"enabled", false}, {"captureText", nullptr}, {"brimwatchEnabled", nullptr}}),
            "ok null");
  // Text capture is still on from the step before, so null left it alone, while the required
  // "enabled" was applied and saved as 0.
  EXPECT_EQ(flags()["captureText"], true);
  EXPECT_THAT(pref_rows(), HasSubstr("capture_enabled=0\ncapture_text=1\n"));

  // "enabled" has no default, and a number is not taken for a boolean. In both cases the message
  // names the argument at fault.
  EXPECT_THAT(call("activity_set_enabled", {{"captureText", true}}),
              StartsWith("err invalid args `enabled`"));
  EXPECT_THAT(call("activity_set_enabled", {{"enabled", true}, {"captureText", 1}}),
              StartsWith("err invalid args `captureText`"));
}

TEST_F(CommandsTest, SwitchingTheAssistantOffResetsTheBar) {
  start();
  create_bar(true, 300);
  ASSERT_EQ(call("activity_set_enabled", {{"enabled", true}}), "ok null");
  EXPECT_TRUE(bar().visible);  // untouched without "brimwatchEnabled"

  ASSERT_EQ(call("activity_set_enabled", {{"enabled", true}, {"brimwatchEnabled", false}}),
            "ok null");
  EXPECT_FALSE(bar().visible);
  EXPECT_EQ(bar().size, (LogicalSize{640, 84}));

  // Shows and enlarges the bar through the backend, without the commands, so that the second
  // switch-off has something to undo.
  ASSERT_TRUE(backend_->show("brimwatch").has_value());
  ASSERT_TRUE(backend_->set_size("brimwatch", {640, 200}).has_value());
  ASSERT_EQ(call("activity_set_enabled", {{"enabled", true}, {"brimwatchEnabled", false}}),
            "ok null");
  EXPECT_FALSE(bar().visible);  // reset again although the assistant was already off
  EXPECT_EQ(bar().size, (LogicalSize{640, 84}));
}

TEST_F(CommandsTest, AFailedSaveIsOnlyLogged) {
  start();
  // From here on the store's lock reports an error, so saving the preferences must fail.
  testing::break_lock(*store());
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(call("activity_set_dictation_enabled", {{"enabled", false}}), "ok null");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[Brimwatch] persist prefs failed: activity db poisoned\n");
  // The switch lives in memory apart from the store, so the change holds for this run even though
  // it was not saved.
  EXPECT_EQ(ok_json("activity_status")["dictationEnabled"], false);
  // The store refuses its queries from now on.
  EXPECT_EQ(call("activity_list_candidates"), "err activity db poisoned");
}

// Hotkeys.

TEST_F(CommandsTest, HotkeyStatusStartsWithDefaults) {
  start();
  EXPECT_EQ(call("activity_hotkey_status"), "ok " + std::string(kDefaultStatus));
}

TEST_F(CommandsTest, SetHotkeysRebuildsLabelsKeepsFirstAndStores) {
  start();
  // The first entry mixes aliases, an unknown modifier and a false label. "Cmd" and "ctrl" come
  // back as "command" and "control", "Hyper" is dropped, and the label is built from the key and
  // modifiers. The second entry is valid but left out of the answer, as one hotkey per list is
  // kept.
  const json hud = json::array({
      {{"kind", "chord"}, {"keyCode", 0}, {"mods", {"Cmd", "ctrl", "Hyper"}}, {"label", "bogus"}},
      {{"kind", "hold"}, {"keyCode", 5}},
  });
  // A hotkey may also be given as an array with its fields by position: kind, then key code. The
  // modifiers and the label are left out here and filled in.
  const json dictation = json::array({json::array({"hold", 63})});
  const std::string answer = call("activity_set_hotkeys", {{"hud", hud}, {"dictation", dictation}});
  EXPECT_EQ(answer, R"(ok {"hud":[{"kind":"chord","keyCode":0,"mods":["command","control"],)"
                    R"("label":"⌃⌘ A"}],"dictation":[{"kind":"hold","keyCode":63,"mods":[],)"
                    R"("label":"Hold Fn"}],"field":[{"kind":"double-tap","keyCode":58,"mods":[],)"
                    R"("label":"Double-tap Left Option"}],"running":false})");
  // Storing chosen hotkeys also sets the trigger row to 1; after a fresh start the first save
  // writes 0 there, as FreshStatusAndNoRowsUntilAChange shows.
  EXPECT_THAT(pref_rows(),
              HasSubstr("hotkey_trigger=1\nhud_hotkeys=[{\"kind\":\"chord\",\"keyCode\":0,"
                        "\"mods\":[\"command\",\"control\"],\"label\":\"⌃⌘ A\"}]\n"));
  // The setter's answer and a later status request agree to the last character, so a page may use
  // either.
  EXPECT_EQ(call("activity_hotkey_status"), answer);
}

TEST_F(CommandsTest, SetHotkeysValidation) {
  start();
  struct Case {
    json args;
    std::string answer;
  };
  const json hold_fn = json::array({{{"kind", "hold"}, {"keyCode", 63}}});
  // Requests that are well formed but break a rule between the lists. A clash is reported with the
  // label and the use that already has the key. Lists that play no part in a case are empty, so
  // that no other rule can answer first.
  const std::vector<Case> refused = {
      {{{"hud", hold_fn}, {"dictation", hold_fn}},
       "err “Hold Fn” is already used to open Brimwatch"},
      {{{"hud", json::array()},
        {"dictation", json::array()},
        {"field", json::array({{{"kind", "hold"}, {"keyCode", 1}}})}},
       "err In-field polish can't be a hold — that's dictation"},
      // Without "field" the current one (double-tap Left Option) is kept and checked.
      {{{"hud", json::array()},
        {"dictation", json::array({{{"kind", "double-tap"}, {"keyCode", 58}}})}},
       "err “Double-tap Left Option” is already used to polish the text box"},
  };
  for (const auto& c : refused) EXPECT_EQ(call("activity_set_hotkeys", c.args), c.answer) << c.args;
  // A refused request changes nothing, neither the hotkeys in use nor the table.
  EXPECT_EQ(call("activity_hotkey_status"), "ok " + std::string(kDefaultStatus));
  EXPECT_EQ(pref_rows(), "");

  EXPECT_THAT(call("activity_set_hotkeys", {{"dictation", hold_fn}}),
              StartsWith("err invalid args `hud`"));
  // An unknown kind or a fractional key code fails while the arguments are read, before the rules
  // above, and the message names the outer argument "hud" rather than the inner field.
  EXPECT_THAT(
      call("activity_set_hotkeys",
           {{"hud", json::array({{{"kind", "press"}, {"keyCode", 1}}})}, {"dictation", hold_fn}}),
      StartsWith("err invalid args `hud`"));
  EXPECT_THAT(
      call("activity_set_hotkeys",
           {{"hud", json::array({{{"kind", "hold"}, {"keyCode", 1.5}}})}, {"dictation", hold_fn}}),
      StartsWith("err invalid args `hud`"));

  // A chord on the dictation key does not clash with its hold.
  EXPECT_THAT(
      call("activity_set_hotkeys",
           {{"hud", json::array({{{"kind", "chord"}, {"keyCode", 63}}})}, {"dictation", hold_fn}}),
      StartsWith("ok "));
}

TEST_F(CommandsTest, EmptyHotkeysAreStoredAsEmptyLists) {
  start();
  // An empty "field" clears the hotkey, unlike a missing one, which keeps the current value. The
  // cleared lists are saved as [] and not left out.
  ASSERT_THAT(
      call("activity_set_hotkeys",
           {{"hud", json::array()}, {"dictation", json::array()}, {"field", json::array()}}),
      StartsWith("ok "));
  EXPECT_THAT(pref_rows(), HasSubstr("dictation_hotkeys=[]\nfield_hotkeys=[]\nhotkey_trigger=1\n"
                                     "hud_hotkeys=[]\n"));
}

TEST_F(CommandsTest, HotkeyTrigger) {
  start();
  EXPECT_EQ(call("activity_set_hotkey_trigger", {{"trigger", 2}}), "ok null");
  const json status = ok_json("activity_hotkey_status");
  // A trigger stands for a ready-made hotkey: 2 gives a double-tap of key 61. It replaces the
  // "hud" list and leaves dictation as it was.
  EXPECT_EQ(status["hud"], json::parse(R"([{"kind":"double-tap","keyCode":61,"mods":[],)"
                                       R"("label":"Double-tap Right Option"}])"));
  EXPECT_EQ(status["dictation"], json::parse(kDefaultStatus)["dictation"]);
  EXPECT_THAT(pref_rows(), HasSubstr("hotkey_trigger=2\n"));
  // Both are whole numbers, so they pass the reading of arguments and are refused by the command
  // itself with its own message. 1.5 below fails earlier.
  for (int bad : {3, -1}) {
    EXPECT_EQ(call("activity_set_hotkey_trigger", {{"trigger", bad}}),
              "err invalid hotkey trigger");
  }
  EXPECT_THAT(call("activity_set_hotkey_trigger", {{"trigger", 1.5}}),
              StartsWith("err invalid args `trigger`"));
  // Still the key from trigger 2, so the refused values had no effect.
  EXPECT_EQ(ok_json("activity_hotkey_status")["hud"][0]["keyCode"], 61);
}

TEST_F(CommandsTest, BrokenRegistryReportsDefaultsAndStoresNothing) {
  start();
  // Moves away from the defaults first; otherwise the default answer below could not be told from
  // the registry's real content.
  ASSERT_EQ(call("activity_set_hotkey_trigger", {{"trigger", 2}}), "ok null");
  testing::break_lock(*hotkey_registry(runner_->app()));
  EXPECT_EQ(call("activity_hotkey_status"), "ok " + std::string(kDefaultStatus));
  // The caller is told of success although the registry cannot be locked, and the status keeps
  // answering with the defaults.
  EXPECT_EQ(call("activity_set_hotkey_trigger", {{"trigger", 1}}), "ok null");
  EXPECT_EQ(call("activity_hotkey_status"), "ok " + std::string(kDefaultStatus));
}

// Queries.

TEST_F(CommandsTest, RecentClampsWindowAndLimit) {
  start();
  const std::int64_t now = now_ms();
  // The rows lie one second apart, starting half a second ago, so no row falls exactly on a
  // minute's edge. All share the same ts, which leaves last_seen_at to decide both window and
  // order.
  for (int i = 0; i < 250; ++i) add_snapshot(now, now - (i * 1000 + 500));

  auto count = [&](const json& args) { return ok_json("activity_recent", args).size(); };
  // 250 rows are more than any limit allows, so the counts show the limit itself: 40 by default,
  // at most 200, at least 1.
  EXPECT_EQ(count(json::object()), 40u);
  EXPECT_EQ(count({{"limit", 1000}}), 200u);
  EXPECT_EQ(count({{"limit", 0}}), 1u);
  EXPECT_EQ(count({{"limit", -7}}), 1u);
  // Zero and negative minutes count as one. Row 59 was seen 59.5 s ago and is inside, row 60 at
  // 60.5 s is outside, which leaves 60 rows. The limit of 200 is high enough not to interfere.
  EXPECT_EQ(count({{"minutes", 0}, {"limit", 200}}), 60u);
  EXPECT_EQ(count({{"minutes", -3}, {"limit", 200}}), 60u);
  // Two minutes hold 120 rows, so the 40 comes from the default limit, which null selects.
  EXPECT_EQ(count({{"minutes", 2}, {"limit", nullptr}}), 40u);

  const json newest = ok_json("activity_recent", {{"limit", 3}});
  ASSERT_EQ(newest.size(), 3u);
  EXPECT_EQ(newest[0]["lastSeenAt"], now - 500);
  EXPECT_EQ(newest[1]["lastSeenAt"], now - 1500);
  EXPECT_EQ(newest[2]["lastSeenAt"], now - 2500);

  EXPECT_THAT(call("activity_recent", {{"minutes", 1.5}}),
              StartsWith("err invalid args `minutes`"));
  EXPECT_THAT(call("activity_recent", {{"limit", "9"}}), StartsWith("err invalid args `limit`"));
}

TEST_F(CommandsTest, RecentDefaultWindowIsThreeHoursAndAtMostOneDay) {
  start();
  const std::int64_t now = now_ms();
  // The pairs sit one minute on either side of the two bounds: 180 minutes for the default window
  // and 1440 for the longest.
  add_snapshot(now, now - 179 * 60'000);
  add_snapshot(now, now - 181 * 60'000);
  add_snapshot(now, now - 1439 * 60'000);
  add_snapshot(now, now - 1441 * 60'000);
  auto seen = [&](const json& args) {
    std::vector<std::int64_t> minutes_ago;
    for (const auto& row : ok_json("activity_recent", args)) {
      // The division is exact because the clock stands still between adding the rows and asking.
      minutes_ago.push_back((now - row["lastSeenAt"].get<std::int64_t>()) / 60'000);
    }
    return minutes_ago;
  };
  EXPECT_THAT(seen(json::object()), ::testing::ElementsAre(179));
  // 5000 minutes are cut to 1440, so the row from 1439 minutes ago is in and the one from 1441 is
  // out. The newest comes first.
  EXPECT_THAT(seen({{"minutes", 5000}}), ::testing::ElementsAre(179, 181, 1439));
}

TEST_F(CommandsTest, SearchClampsLimit) {
  start();
  // 60 matching rows exceed the highest limit of 50, so the counts below are set by the limit and
  // not by the data.
  for (int i = 0; i < 60; ++i) add_snapshot(1, 1, std::nullopt, std::nullopt, "budget line");
  auto count = [&](const json& args) { return ok_json("activity_search", args).size(); };
  EXPECT_EQ(count({{"query", "budget"}}), 20u);
  EXPECT_EQ(count({{"query", "budget"}, {"limit", 100}}), 50u);
  EXPECT_EQ(count({{"query", "budget"}, {"limit", 0}}), 1u);
  EXPECT_EQ(call("activity_search", {{"query", "a b c"}}), "ok []");
  // Quotes and search operators in the user's text give an empty list, not a query error.
  EXPECT_EQ(call("activity_search", {{"query", "\" OR * NEAR("}}), "ok []");
  EXPECT_THAT(call("activity_search", json::object()), StartsWith("err invalid args `query`"));
}

TEST_F(CommandsTest, SnapshotsById) {
  start();
  for (int i = 0; i < 3; ++i) add_snapshot(i, i);
  // The repeated id gives one row, and the unknown 99 is passed over without an error.
  const json rows = ok_json("activity_get_snapshots", {{"ids", {3, 3, 99}}});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["id"], 3);
  EXPECT_EQ(call("activity_get_snapshots", {{"ids", json::array()}}), "ok []");
  testing::break_lock(*store());
  // An empty list is answered without using the broken lock. It still needs a store, though:
  // WithoutAStoreTheCommandsSaySo gets an error for the same arguments.
  EXPECT_EQ(call("activity_get_snapshots", {{"ids", json::array()}}), "ok []");
  EXPECT_EQ(call("activity_get_snapshots", {{"ids", {1}}}), "err activity db poisoned");
}

TEST_F(CommandsTest, AppUsageClampsWindow) {
  start();
  const std::int64_t now = now_ms();
  constexpr std::int64_t kHour = 3'600'000;
  // Here ts decides, as last_seen_at is now in all rows. The starts lie around the window's edges
  // at 1, 24 and 720 hours, and the durations differ so that a total shows which row it came from.
  add_snapshot(now - 30 * 60'000, now, "Recent", 10);
  add_snapshot(now - 23 * kHour, now, "Day", 20);
  add_snapshot(now - 25 * kHour, now, "TwoDays", 40);
  add_snapshot(now - 719 * kHour, now, "Month", 80);
  add_snapshot(now - 721 * kHour, now, "TooOld", 160);
  add_snapshot(now - 60'000, now, "Silent");
  add_snapshot(now - 60'000, now, std::nullopt, 5000);

  // The default is 24 hours, so 23 hours is in and 25 is out. The longest use comes first, a
  // missing duration counts as 0, and the row without an app is dropped despite its 5000 ms.
  EXPECT_EQ(call("activity_app_usage"), R"(ok [["Day",20],["Recent",10],["Silent",0]])");
  EXPECT_EQ(call("activity_app_usage", {{"hours", 0}}), R"(ok [["Recent",10],["Silent",0]])");
  // 10000 hours are cut to 720, which lets in the row from 719 hours ago and not the one from 721.
  // The 0 hours above were raised to 1.
  EXPECT_EQ(call("activity_app_usage", {{"hours", 10000}}),
            R"(ok [["Month",80],["TwoDays",40],["Day",20],["Recent",10],["Silent",0]])");
}

TEST_F(CommandsTest, Candidates) {
  start();
  EXPECT_EQ(
      call("activity_add_candidate", {{"text", "one"}, {"durable", false}, {"dedupeKey", "k"}}),
      "ok true");
  // The key "k" is taken, so the answer is false and the first entry stays as it was; the list
  // below still shows "one" and durable false.
  EXPECT_EQ(
      call("activity_add_candidate", {{"text", "two"}, {"durable", true}, {"dedupeKey", "k"}}),
      "ok false");
  EXPECT_THAT(call("activity_add_candidate", {{"text", "x"}, {"dedupeKey", "k2"}}),
              StartsWith("err invalid args `durable`"));

  const json listed = ok_json("activity_list_candidates", {{"status", nullptr}});
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["text"], "one");
  EXPECT_EQ(listed[0]["durable"], false);
  EXPECT_EQ(listed[0]["status"], "pending");
  const std::int64_t created = listed[0]["createdAt"];
  EXPECT_EQ(created, now_ms());

  // The status is compared exactly, capitals included, and an unknown one gives an empty list.
  EXPECT_EQ(call("activity_list_candidates", {{"status", "Pending"}}), "ok []");
  // Setting the status of an id that does not exist is not an error.
  EXPECT_EQ(call("activity_set_candidate_status", {{"id", 42}, {"status", "approved"}}), "ok null");
  EXPECT_EQ(call("activity_set_candidate_status", {{"id", 1}, {"status", "synced"}}), "ok null");
  EXPECT_EQ(ok_json("activity_list_candidates", {{"status", "synced"}}).size(), 1u);
  EXPECT_EQ(call("activity_list_candidates", {{"status", "pending"}}), "ok []");
}

TEST_F(CommandsTest, WithoutAStoreTheCommandsSaySo) {
  start({framework::headless::default_monitor()}, false);
  // Only the beginning is compared, as the rest of the message is the reason for the failed
  // folder.
  EXPECT_THAT(setup_log_, StartsWith("[ActivityCapture] store init failed (capture disabled): "
                                     "create activity dir: "));
  // The arguments are complete and valid for each command, so the missing store is the one thing
  // left to complain about.
  const std::vector<std::pair<std::string, json>> store_commands = {
      {"activity_recent", json::object()},
      {"activity_search", {{"query", "x"}}},
      {"activity_get_snapshots", {{"ids", json::array()}}},
      {"activity_app_usage", json::object()},
      {"activity_list_candidates", json::object()},
      {"activity_add_candidate", {{"text", "t"}, {"durable", true}, {"dedupeKey", "k"}}},
      {"activity_set_candidate_status", {{"id", 1}, {"status", "s"}}},
  };
  for (const auto& [name, args] : store_commands)
    EXPECT_EQ(call(name, args), kStoreMissing) << name;
  EXPECT_EQ(call("activity_status"), kFlagsMissing);
  EXPECT_EQ(call("activity_set_enabled", {{"enabled", true}}), kFlagsMissing);
  EXPECT_EQ(call("activity_set_dictation_enabled", {{"enabled", true}}), kFlagsMissing);
  // Arguments are read first.
  EXPECT_THAT(call("activity_set_enabled", json::object()), StartsWith("err invalid args"));
  // The hotkeys work on the registry alone.
  EXPECT_EQ(call("activity_set_hotkey_trigger", {{"trigger", 0}}), "ok null");
  // The label differs from the "⌘ Space" of a fresh start, so the trigger did reach the registry.
  EXPECT_EQ(ok_json("activity_hotkey_status")["hud"][0]["label"], "⌥ Space");
}

// The assistant bar.

TEST_F(CommandsTest, BarHeightIsClamped) {
  start();
  EXPECT_EQ(call("activity_overlay_set_height", {{"height", 300}}), "ok null");  // no bar: nothing
  create_bar(true);
  // Pairs of the height asked for and the height expected. Values are held between 84 and 480: 50
  // becomes 84 and 1000 becomes 480, while the bounds themselves and fractions such as 123.5 pass
  // unchanged.
  const std::vector<std::pair<double, double>> cases = {{50, 84}, {200, 200}, {1000, 480},
                                                        {84, 84}, {480, 480}, {123.5, 123.5}};
  for (const auto& [asked, height] : cases) {
    EXPECT_EQ(call("activity_overlay_set_height", {{"height", asked}}), "ok null");
    EXPECT_EQ(bar().size, (LogicalSize{640, height})) << asked;
  }
  EXPECT_THAT(call("activity_overlay_set_height", json::object()),
              StartsWith("err invalid args `height`"));
}

TEST_F(CommandsTest, DismissHidesAndResets) {
  start();
  // Without a bar there is nothing to hide, and the command still succeeds.
  EXPECT_EQ(call("activity_overlay_dismiss"), "ok null");
  create_bar(true, 300);
  EXPECT_EQ(call("activity_overlay_dismiss"), "ok null");
  EXPECT_FALSE(bar().visible);
  EXPECT_EQ(bar().size, (LogicalSize{640, 84}));
}

// One monitor layout with the place where the bar should land. An empty cursor means that its
// position is unknown, and expected is in physical pixels.
struct PlacementCase {
  std::string name;
  std::vector<Monitor> monitors;
  std::optional<PhysicalPosition> cursor;
  PhysicalPosition expected;
};

// Gives the rectangle twice. The BarPosition test leaves the last two fields empty and gets the
// same place for 1920 x 1080, so they do not enter the calculation.
Monitor monitor(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h, double scale) {
  return Monitor{"m", {x, y}, {w, h}, scale, {x, y}, {w, h}};
}

TEST_F(CommandsTest, FocusPlacesAVisibleBar) {
  // The bar is centred across and sits 8 % of the height below the middle. At scale 1 that is 960
  // - 320 = 640 and 540 + 86 = 626; at scale 1.5 the bar is 960 pixels wide, so x is 960 - 480 =
  // 480. On the left monitor x is -1920 + 960 - 320 = -1280. With the cursor outside or unknown,
  // the 2560 wide monitor gives 1280 - 320 = 960 and 720 + 115 = 835.
  const std::vector<PlacementCase> cases = {
      {"scale 1", {monitor(0, 0, 1920, 1080, 1)}, PhysicalPosition{10, 10}, {640, 626}},
      {"scale 1.5", {monitor(0, 0, 1920, 1080, 1.5)}, PhysicalPosition{10, 10}, {480, 626}},
      {"cursor's monitor on the left",
       {monitor(0, 0, 1920, 1080, 1), monitor(-1920, 0, 1920, 1080, 1)},
       PhysicalPosition{-100, 500},
       {-1280, 626}},
      {"cursor outside every monitor",
       {monitor(0, 0, 2560, 1440, 1), monitor(-1920, 0, 1920, 1080, 1)},
       PhysicalPosition{9000, 9000},
       {960, 835}},
      {"cursor unknown", {monitor(0, 0, 2560, 1440, 1)}, std::nullopt, {960, 835}},
      {"no monitor", {}, PhysicalPosition{10, 10}, {200, 120}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The monitors are fixed when the backend is made, so each case runs in an application of its
    // own.
    start(c.monitors);
    backend_->set_cursor_position(c.cursor);
    create_bar(true, 300);
    EXPECT_EQ(call("activity_overlay_focus"), "ok null");
    const auto placed = bar();
    EXPECT_EQ(bar_position_now(), c.expected);
    EXPECT_EQ(placed.size, (LogicalSize{640, 84}));
    EXPECT_TRUE(placed.visible);
    EXPECT_TRUE(placed.always_on_top);
    EXPECT_TRUE(placed.focused);
    // Ends this case's application before the next start() replaces backend_.
    runner_.reset();
  }
}

TEST_F(CommandsTest, FocusLeavesAHiddenBarAlone) {
  start();
  EXPECT_EQ(call("activity_overlay_focus"), "ok null");  // no bar
  create_bar(false, 300);
  // A copy from before the command; comparing with it shows that neither size nor place was
  // touched.
  const auto before = bar();
  EXPECT_EQ(call("activity_overlay_focus"), "ok null");
  const auto after = bar();
  EXPECT_FALSE(after.visible);
  EXPECT_EQ(after.size, before.size);
  EXPECT_EQ(after.position, before.position);
  EXPECT_FALSE(after.always_on_top);
}

// Needs no application, as bar_position() works from the monitor alone.
TEST(BarPosition, Arithmetic) {
  EXPECT_EQ(bar_position(Monitor{"m", {0, 0}, {1920, 1080}, 1.0, {}, {}}),
            (PhysicalPosition{640, 626}));
  // 640 x 1.25 = 800 wide; 0.08 x 1081 = 86.48 rounds to 86; 1081 / 2 drops its remainder.
  EXPECT_EQ(bar_position(Monitor{"m", {100, -50}, {1367, 1081}, 1.25, {}, {}}),
            (PhysicalPosition{100 + 683 - 400, -50 + 540 + 86}));
  // 640 x 1.75 = 1120; 0.08 x 1100 = 88.
  EXPECT_EQ(bar_position(Monitor{"m", {0, 0}, {3000, 1100}, 1.75, {}, {}}),
            (PhysicalPosition{1500 - 560, 550 + 88}));
  // Without a monitor there is nothing to centre on, so a fixed place is used.
  EXPECT_EQ(bar_position(std::nullopt), (PhysicalPosition{200, 120}));
}

// Text insertion.

struct InsertLog {
  // The -1 stands for a line that was not found, so the lower bounds checked by the tests fail
  // instead of passing by chance.
  long long attempt1_ms = -1;
  long long attempt2_ms = -1;
  std::string chars;
  std::string mode1;
  std::string mode2;
};

// Picks the two attempt lines out of the captured log. Both patterns demand ok=false, so a
// successful attempt is treated like a missing line.
InsertLog parse_insert_log(const std::string& log) {
  InsertLog parsed;
  std::smatch match;
  static const std::regex first(
      R"(\[Brimwatch\] insert attempt1 (\d+)ms ok=false chars=(\d+) mode=(-?\d+)\n)");
  static const std::regex second(
      R"(\[Brimwatch\] insert attempt2 (\d+)ms ok=false mode=(-?\d+)\n)");
  // The groups are copied out before the second search, which reuses the same match object.
  if (std::regex_search(log, match, first)) {
    parsed.attempt1_ms = std::stoll(match[1]);
    parsed.chars = match[2];
    parsed.mode1 = match[3];
  }
  if (std::regex_search(log, match, second)) {
    parsed.attempt2_ms = std::stoll(match[1]);
    parsed.mode2 = match[2];
  }
  return parsed;
}

TEST_F(CommandsTest, InsertTextBlankAnswersFalseAtOnce) {
  start();
  create_bar(true, 300);
  ::testing::internal::CaptureStderr();
  // The text includes the ideographic space U+3000, so blank is judged by Unicode and not by
  // ASCII. The silent log and the visible bar show that the answer comes before any dismissing or
  // attempt.
  EXPECT_EQ(call("activity_insert_text", {{"text", " \n\t\u3000 "}}), "ok false");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(bar().visible);
}

TEST_F(CommandsTest, InsertTextDismissesWaitsAndTriesTwice) {
  start();
  create_bar(true, 300);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(call("activity_insert_text", {{"text", "héllo"}}), "ok false");
  const std::string log = ::testing::internal::GetCapturedStderr();
  const InsertLog parsed = parse_insert_log(log);
  // The text has five letters, but é takes two bytes in UTF-8, so the logged count is one of
  // bytes.
  EXPECT_EQ(parsed.chars, "6") << log;
  EXPECT_EQ(parsed.mode1, "0");
  EXPECT_EQ(parsed.mode2, "0");
  // At least 120 ms pass before the first attempt and 140 ms between the two. These are lower
  // bounds, as a busy machine may take longer. The time is real time, since the fixture's clock
  // does not move.
  EXPECT_GE(parsed.attempt1_ms, 120) << log;
  EXPECT_GE(parsed.attempt2_ms, parsed.attempt1_ms + 140) << log;
  EXPECT_LT(log.find("attempt1"), log.find("attempt2"));
  EXPECT_FALSE(bar().visible);
  EXPECT_EQ(bar().size, (LogicalSize{640, 84}));
}

TEST_F(CommandsTest, InsertTextWithoutDismissLeavesTheBar) {
  start();
  create_bar(true, 300);
  ::testing::internal::CaptureStderr();
  // The surrounding blanks do not make the text blank, so the attempts go ahead, and both receive
  // the mode asked for.
  EXPECT_EQ(call("activity_insert_text", {{"text", " x "}, {"dismiss", false}, {"replaceMode", 3}}),
            "ok false");
  const InsertLog parsed = parse_insert_log(::testing::internal::GetCapturedStderr());
  EXPECT_EQ(parsed.chars, "3");  // the untrimmed text
  EXPECT_EQ(parsed.mode1, "3");
  EXPECT_EQ(parsed.mode2, "3");
  EXPECT_GE(parsed.attempt2_ms, parsed.attempt1_ms + 140);
  EXPECT_TRUE(bar().visible);
  EXPECT_EQ(bar().size, (LogicalSize{640, 300}));

  EXPECT_THAT(call("activity_insert_text", {{"text", "x"}, {"replaceMode", 1.5}}),
              StartsWith("err invalid args `replaceMode`"));
  EXPECT_THAT(call("activity_insert_text", {{"text", "x"}, {"dismiss", "no"}}),
              StartsWith("err invalid args `dismiss`"));
}

// The attempts' outcomes, with stand-ins for the platform's attempts.
std::expected<bool, std::string> insert_with(const framework::AppHandle& app,
                                             InsertAttempts attempts) {
  // Turns the callback into a plain return value. The promise can be fulfilled once, so
  // insert_text() has to answer exactly once: a second answer would throw, and none would leave
  // get() waiting forever.
  std::promise<std::expected<bool, std::string>> answer;
  auto future = answer.get_future();
  // The task refers to locals of this function, which the blocking get() below keeps in place
  // until the answer arrives.
  app.runtime().spawn([&] {
    insert_text(
        app, InsertRequest{"text", false, 0},
        [&answer](std::expected<bool, std::string> result) { answer.set_value(std::move(result)); },
        std::move(attempts));
  });
  return future.get();
}

TEST_F(CommandsTest, InsertTextStopsAtTheFirstSuccessOrFailedAttempt) {
  start();
  int second_runs = 0;
  // The counter is captured by reference, so the copies handed to the different calls all add to
  // the same number.
  auto count_second = [&](std::string, std::int32_t) {
    ++second_runs;
    return true;
  };
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(
      insert_with(runner_->app(), {[](std::string, std::int32_t) { return true; }, count_second}),
      true);
  EXPECT_EQ(second_runs, 0);
  EXPECT_THAT(::testing::internal::GetCapturedStderr(), HasSubstr("attempt1 "));

  // Stands for an attempt that breaks down, as opposed to one that reports false.
  auto failing = [](std::string, std::int32_t) -> bool { throw std::runtime_error("boom"); };
  // An exception becomes an error answer and ends the sequence; the second attempt runs after a
  // plain false, not after a failure.
  const auto first_failed = insert_with(runner_->app(), {failing, count_second});
  ASSERT_FALSE(first_failed.has_value());
  // The task number varies from run to run, so it is matched by a pattern.
  EXPECT_THAT(first_failed.error(),
              ::testing::MatchesRegex(R"(task [0-9]+ panicked with message "boom")"));
  EXPECT_EQ(second_runs, 0);

  const auto second_failed =
      insert_with(runner_->app(), {[](std::string, std::int32_t) { return false; }, failing});
  ASSERT_FALSE(second_failed.has_value());
  EXPECT_THAT(second_failed.error(), HasSubstr("panicked with message \"boom\""));
  // A false first attempt followed by a true second one gives true overall.
  EXPECT_EQ(
      insert_with(runner_->app(), {[](std::string, std::int32_t) { return false; }, count_second}),
      true);
  // The counter runs across all the calls above, so 1 means that the last of them alone reached
  // the counting attempt.
  EXPECT_EQ(second_runs, 1);
}

}  // namespace
}  // namespace velka::activity_store
