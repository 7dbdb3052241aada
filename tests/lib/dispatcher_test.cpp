/*
 * Follows a command call from its body to its answer. The first tests hand a CommandCall straight
 * to Args and compare the refusals, with no application. The fixture builds the whole application
 * on a headless backend and sends calls through the runner, or posts work that calls
 * invoke_handler itself where the moment of the answer matters. The last two tests build their own
 * applications, one without managed state and one with replaced plugin settings. answer_line turns
 * replies into "ok" or "err" lines that compare as strings.
 */
#include "lib/commands/dispatcher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <set>

#include "config/app_config_json.h"
#include "framework/headless/runner.h"
#include "lib/commands/args.h"
#include "lib/run.h"

namespace velka::lib::commands {
namespace {

using framework::CommandCall;
using framework::CommandResponse;
using framework::Responder;
using nlohmann::json;

using framework::headless::answer_line;

CommandCall call_with(std::string name, framework::InvokeBody body) {
  return CommandCall{std::move(name), std::move(body), "main", Responder([](CommandResponse) {})};
}

TEST(ArgumentReaders, FramesAndReasons) {
  struct Case {
    const char* body;
    std::function<std::string(const Args&)> read;
    const char* expected;
  };
  // Turns results of different value types into one string, so that a single table can hold every
  // reader; a row that expects success says "ok".
  auto error_or_ok = [](const auto& result) -> std::string {
    return result ? std::string("ok") : result.error();
  };
  // The wording splits two cases: a JSON value of the wrong kind is an "invalid type" (1.5 for
  // u64), an integer out of range an "invalid value" (-1 for u64, 256 in a byte list). A list
  // error names the failing item but not its position. The integer 300 is accepted as f64.
  const Case cases[] = {
      {"{}", [&](const Args& a) { return error_or_ok(a.text("path")); },
       "invalid args `path` for command `cmd`: command cmd missing required key path"},
      {R"({"path":null})", [&](const Args& a) { return error_or_ok(a.text("path")); },
       "invalid args `path` for command `cmd`: invalid type: null, expected a string"},
      {R"({"offset":1.5})", [&](const Args& a) { return error_or_ok(a.u64("offset")); },
       "invalid args `offset` for command `cmd`: invalid type: floating point `1.5`, expected u64"},
      {R"({"offset":-1})", [&](const Args& a) { return error_or_ok(a.u64("offset")); },
       "invalid args `offset` for command `cmd`: invalid value: integer `-1`, expected u64"},
      {R"({"length":4294967296})", [&](const Args& a) { return error_or_ok(a.u32("length")); },
       "invalid args `length` for command `cmd`: invalid value: integer `4294967296`, expected "
       "u32"},
      {R"({"trigger":-2147483649})", [&](const Args& a) { return error_or_ok(a.i32("trigger")); },
       "invalid args `trigger` for command `cmd`: invalid value: integer `-2147483649`, expected "
       "i32"},
      {R"({"bytes":[0,255,256]})", [&](const Args& a) { return error_or_ok(a.byte_list("bytes")); },
       "invalid args `bytes` for command `cmd`: invalid value: integer `256`, expected u8"},
      {R"({"bytes":"AAE="})", [&](const Args& a) { return error_or_ok(a.byte_list("bytes")); },
       "invalid args `bytes` for command `cmd`: invalid type: string \"AAE=\", expected a "
       "sequence"},
      {R"({"active":1})", [&](const Args& a) { return error_or_ok(a.boolean("active")); },
       "invalid args `active` for command `cmd`: invalid type: integer `1`, expected a boolean"},
      {R"({"height":"tall"})", [&](const Args& a) { return error_or_ok(a.f64("height")); },
       "invalid args `height` for command `cmd`: invalid type: string \"tall\", expected f64"},
      {R"({"height":300})", [&](const Args& a) { return error_or_ok(a.f64("height")); }, "ok"},
      {R"({"ids":[1,"2"]})", [&](const Args& a) { return error_or_ok(a.id_list("ids")); },
       "invalid args `ids` for command `cmd`: invalid type: string \"2\", expected i64"},
      {R"({"limit":"5"})", [&](const Args& a) { return error_or_ok(a.optional_i64("limit")); },
       "invalid args `limit` for command `cmd`: invalid type: string \"5\", expected i64"},
      {R"({"reminder":{"notes":"x"}})",
       [&](const Args& a) { return error_or_ok(a.reminder("reminder")); },
       "invalid args `reminder` for command `cmd`: missing field `title`"},
  };
  for (const auto& c : cases) {
    const auto call = call_with("cmd", json::parse(c.body));
    EXPECT_EQ(c.read(Args(call)), c.expected) << c.body;
  }
}

TEST(ArgumentReaders, OptionalKeysTakeTheirDefaultWhenAbsentOrNull) {
  // Bodies that are not objects count as lacking the key, so an optional reader gives an empty
  // value and no error.
  for (const char* body : {"{}", R"({"minutes":null})", "null", "[1,2]", "7", R"("text")"}) {
    const auto call = call_with("activity_recent", json::parse(body));
    auto minutes = Args(call).optional_i64("minutes");
    ASSERT_TRUE(minutes) << body << ": " << minutes.error();
    EXPECT_FALSE(*minutes) << body;
  }
  const auto call = call_with("activity_recent", json::parse(R"({"minutes":-5,"extra":[]})"));
  EXPECT_EQ(Args(call).optional_i64("minutes").value(), -5);
}

TEST(ArgumentReaders, NonObjectBodiesMissRequiredKeys) {
  // The same kinds of body fail a required reader, with the text an empty object gives. The string
  // "path" equals the key but is not taken for it.
  for (const char* body : {"null", "[]", "3", R"("path")"}) {
    const auto call = call_with("recording_file_size", json::parse(body));
    EXPECT_EQ(Args(call).text("path").error(),
              "invalid args `path` for command `recording_file_size`: command recording_file_size "
              "missing required key path")
        << body;
  }
}

TEST(ArgumentReaders, RawBytesBodiesCarryNoNamedArguments) {
  const auto call = call_with("recording_file_size", framework::Bytes{1, 2, 3});
  EXPECT_EQ(Args(call).text("path").error(),
            "invalid args `path` for command `recording_file_size`: command recording_file_size "
            "expected a value for key path but the IPC call used a bytes payload");
  // Unlike a JSON body without the key, a bytes payload makes an optional reader fail too.
  EXPECT_FALSE(Args(call).optional_bool("captureSystemAudio"));
}

// Builds a whole application for each test, over a data folder that is deleted afterwards.
class Dispatcher : public ::testing::Test {
 protected:
  void SetUp() override {
    // Start-up may create files under the data folder: keep them out of the user's.
    data_home_ = std::filesystem::temp_directory_path() /
                 ("velka-dispatcher-test-" + std::to_string(::getpid()));
    // Has to come before build_application, and stays set for the rest of the process. The process
    // id in the path keeps test processes that run side by side apart.
    setenv("XDG_DATA_HOME", data_home_.c_str(), 1);
    auto backend = std::make_unique<framework::headless::HeadlessBackend>();
    backend_ = backend.get();
    auto app = build_application(std::move(backend), {"velka"});
    ASSERT_TRUE(app) << app.error();
    runner_.emplace(std::move(*app), *backend_);
  }

  std::string call(const std::string& name, const std::string& body = "{}") {
    return answer_line(runner_->invoke(name, json::parse(body)));
  }

  void TearDown() override {
    // The application goes first, so that it no longer uses the folder when that is deleted.
    runner_.reset();
    std::filesystem::remove_all(data_home_);
  }

  std::filesystem::path data_home_;
  // Borrowed: the unique_ptr was handed to build_application, so this is not to be used once
  // runner_ is reset.
  framework::headless::HeadlessBackend* backend_ = nullptr;
  std::optional<framework::headless::Runner> runner_;
};

TEST_F(Dispatcher, TheTableHoldsFiftyFourDistinctNames) {
  std::set<std::string_view> names;
  for (const auto& spec : command_table()) names.insert(spec.name);
  EXPECT_EQ(names.size(), 54u);
  EXPECT_EQ(find_command("recording_file_size")->kind, Kind::kSync);
  EXPECT_EQ(find_command("compress_recording_file_opus")->kind, Kind::kAsync);
}

TEST_F(Dispatcher, NamesMatchExactly) {
  for (const char* name : {"Recording_file_size", "recording_file_size ", " recording_file_size",
                           "recording_file", "RECORDING_FILE_SIZE", ""}) {
    // The name comes back as it was sent, with its case and spaces; the empty one leaves two
    // spaces before "not found".
    EXPECT_EQ(call(name), std::string("err Command ") + name + " not found");
  }
}

TEST_F(Dispatcher, SynchronousCommandsAnswerInsideTheCall) {
  bool answered_inside = false;
  std::promise<void> done;
  // This call shows only that invoke_handler returns true, since its responder drops the answer;
  // the second call below tests when the answer comes.
  backend_->post([&] {
    answered_inside = invoke_handler(runner_->app(), call_with("things_installed", json::object()));
    done.set_value();
  });
  // The wait makes answered_inside ready to read and keeps the captured locals alive until the
  // posted work has used them.
  done.get_future().wait();
  EXPECT_TRUE(answered_inside);

  std::promise<bool> handled;
  bool answered_before_return = false;
  backend_->post([&] {
    auto responded = std::make_shared<bool>(false);
    CommandCall c{"things_installed", json::object(), "main",
                  Responder([responded](CommandResponse) { *responded = true; })};
    const bool result = invoke_handler(runner_->app(), std::move(c));
    // Read straight after the return, still inside the posted work, so an answer that came later
    // from a task would leave it false.
    answered_before_return = *responded;
    handled.set_value(result);
  });
  EXPECT_TRUE(handled.get_future().get());
  EXPECT_TRUE(answered_before_return);
}

TEST_F(Dispatcher, AsynchronousCommandsAcceptFirstAndRejectFromTheirTask) {
  std::promise<CommandResponse> answer;
  std::promise<bool> handled;
  backend_->post([&] {
    CommandCall c{"compress_recording_file_opus", json::object(), "main",
                  Responder([&](CommandResponse r) { answer.set_value(std::move(r)); })};
    handled.set_value(invoke_handler(runner_->app(), std::move(c)));
  });
  // True although `path` is missing: the call is accepted before its arguments are refused, and
  // the refusal comes through the responder.
  EXPECT_TRUE(handled.get_future().get());
  EXPECT_EQ(answer_line(answer.get_future().get()),
            "err invalid args `path` for command `compress_recording_file_opus`: command "
            "compress_recording_file_opus missing required key path");
}

TEST_F(Dispatcher, MacOsOnlyCommandsGiveTheirFixedAnswers) {
  struct Case {
    const char* name;
    const char* body;
    const char* answer;
  };
  // Arguments are checked before the platform: a reminder without a title gets the argument error,
  // one with a title the macOS answer. A reminder may also be an array with its fields by
  // position. Slots match by case: "hud" is known but refused for the platform, "HUD" is no slot,
  // while "cancel" and "off" succeed. An unknown window label is not an error.
  const Case cases[] = {
      {"things_probe", "{}", "err Things is only available on macOS."},
      {"things_installed", "{}", "ok false"},
      {"reminders_available", "{}", "ok false"},
      {"add_task_to_things", R"({"reminder":{"title":"Call"}})",
       "err Things is only available on macOS."},
      {"add_task_to_things", R"({"reminder":{"notes":"no title"}})",
       "err invalid args `reminder` for command `add_task_to_things`: missing field `title`"},
      {"add_task_to_reminders", R"({"reminder":["Call",null,null,5]})",
       "err Apple Reminders is only available on macOS."},
      {"add_task_to_reminders", R"({"reminder":{"title":"Call"}})",
       "err Apple Reminders is only available on macOS."},
      {"microphone_permission_status", "{}", "ok 3"},
      {"request_microphone_permission", "{}", "ok null"},
      {"system_audio_permission_status", "{}", "ok true"},
      {"activity_request_accessibility", "{}", "ok null"},
      {"activity_trigger_tick", "{}", "ok null"},
      {"activity_hotkey_record", R"({"slot":"cancel"})", "ok null"},
      {"activity_hotkey_record", R"({"slot":"off"})", "ok null"},
      {"activity_hotkey_record", R"({"slot":"hud"})", "err hotkeys are macOS-only"},
      {"activity_hotkey_record", R"({"slot":"field"})", "err hotkeys are macOS-only"},
      {"activity_hotkey_record", R"({"slot":"HUD"})", "err invalid record slot"},
      {"activity_focused_draft", "{}",
       R"(ok {"fieldText":null,"hasFocusedField":false,"hasSelection":false,"selectedText":null})"},
      {"activity_open_application", R"({"name":"Safari"})", "ok false"},
      {"activity_open_application", "{}",
       "err invalid args `name` for command `activity_open_application`: command "
       "activity_open_application missing required key name"},
      {"activity_set_self_field_focused", R"({"focused":true})", "ok null"},
      {"apply_overlay_window_behavior", R"({"label":"no-such-window"})", "ok null"},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.name, c.body), c.answer) << c.name << " " << c.body;
}

TEST_F(Dispatcher, CommandsWithoutNamedArgumentsAcceptRawBytes) {
  // Raw bytes are refused by the argument readers, not by the dispatcher, so a command that reads
  // no argument still answers. The first argument names the calling window.
  const auto answer = runner_->invoke("main", "things_installed", framework::Bytes{9, 9});
  EXPECT_EQ(answer_line(answer), "ok false");
}

TEST(DispatcherState, AMissingRecordingManagerIsTheStateNotManagedError) {
  framework::Builder builder;
  builder.invoke_handler(invoke_handler);
  auto backend = std::make_unique<framework::headless::HeadlessBackend>();
  auto* raw = backend.get();
  auto app = builder.build(framework::Context{}, std::move(backend));
  ASSERT_TRUE(app);
  framework::headless::Runner runner(std::move(*app), *raw);
  const std::string answer = answer_line(runner.invoke("pause_recording", json::object()));
  // Two fragments are matched, the field with its command and the full type name, which leaves the
  // words around them free to change.
  EXPECT_NE(answer.find("state not managed for field `state` on command `pause_recording`"),
            std::string::npos)
      << answer;
  EXPECT_NE(answer.find("velka::recording::RecordingManager"), std::string::npos) << answer;
}

TEST(PluginSettings, ReplaceTheBuiltInSettingsOfThePluginsTheyName) {
  const auto data_home = std::filesystem::temp_directory_path() /
                         ("velka-plugin-settings-test-" + std::to_string(::getpid()));
  setenv("XDG_DATA_HOME", data_home.c_str(), 1);
  // Supplies a well-formed public key, so that the second case below gets past the key check.
  const json built_in = json::parse(config::kAppConfigJson)["plugins"]["updater"];

  // "%" is outside the base64 alphabet. The key is checked while the application is built, so
  // build_application itself fails.
  const PluginSettings broken_key{{"updater", {{"endpoints", json::array()}, {"pubkey", "%"}}}};
  auto refused = build_application(
      std::make_unique<framework::headless::HeadlessBackend>(), {"velka"}, Session::kPrivate,
      framework::plugins::displayless_file_dialogs(), nullptr, broken_key);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().find("the updater's public key is not base64"), std::string::npos)
      << refused.error();

  // With a good key and an empty endpoint list the build succeeds, and the check reports that none
  // is configured. The built-in settings do list an endpoint, so this answer shows that the given
  // list took its place.
  const PluginSettings no_endpoint{
      {"updater", {{"endpoints", json::array()}, {"pubkey", built_in["pubkey"]}}}};
  auto backend = std::make_unique<framework::headless::HeadlessBackend>();
  auto* raw = backend.get();
  auto app =
      build_application(std::move(backend), {"velka"}, Session::kPrivate,
                        framework::plugins::displayless_file_dialogs(), nullptr, no_endpoint);
  ASSERT_TRUE(app) << app.error();
  framework::headless::Runner runner(std::move(*app), *raw);
  EXPECT_EQ(answer_line(runner.invoke("plugin:updater|check", json::object())),
            "err no update endpoint is configured");
  std::filesystem::remove_all(data_home);
}

}  // namespace
}  // namespace velka::lib::commands
