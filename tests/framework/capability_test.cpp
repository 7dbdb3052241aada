// The application's capability as the framework resolves and enforces it.
#include "framework/capability.h"

#include <gtest/gtest.h>

#include <future>
#include <map>

#include "config/capability_json.h"
#include "framework/app.h"
#include "framework/headless/runner.h"

namespace velka::framework {
namespace {

using nlohmann::json;

// Parsed once, on first use, and shared by the tests as a constant; GuardedApp puts a copy into
// its context.
const AccessTable& application_table() {
  static const AccessTable table = *AccessTable::from_capability(config::kCapabilityJson);
  return table;
}

TEST(Capability, ResolvesToTheAllowedCommandsOfEveryGroup) {
  std::map<std::string, int> per_group;
  for (const auto& [key, entries] : application_table().commands()) {
    // A key has the form "plugin:window|hide". The prefix "plugin:" is 7 characters long and the
    // bar stands at 13, so the 13 - 7 = 6 characters from position 7 are "window".
    const auto bar = key.find('|');
    ++per_group[key.substr(7, bar - 7)];
  }
  // Whole maps are compared, so a group that appears or disappears fails the test just as a
  // changed count does.
  const std::map<std::string, int> expected{
      {"app", 8},   {"deep-link", 1}, {"dialog", 2},        {"event", 4},
      {"image", 5}, {"menu", 22},     {"notification", 16}, {"opener", 2},
      {"path", 8},  {"process", 2},   {"resources", 1},     {"shell", 1},
      {"tray", 12}, {"updater", 4},   {"webview", 5},       {"window", 39}};
  EXPECT_EQ(per_group, expected);
  // The sum of the group counts above. Granting or dropping a command in the capability means
  // changing both its group and this total.
  EXPECT_EQ(application_table().commands().size(), 132u);
}

// The label comes first here, whereas authorize takes the command first and the label second. Both
// are strings, so swapping them would compile.
struct Case {
  std::string label;
  std::string command;
  bool allowed;
};

class CapabilityCases : public testing::TestWithParam<Case> {};

TEST_P(CapabilityCases, AllowsOrRefusesTheCall) {
  const auto& [label, command, allowed] = GetParam();
  const auto grant = application_table().authorize(command, label);
  EXPECT_EQ(grant.has_value(), allowed);
  // The error may be read only when there is no grant. If a call is granted against expectation,
  // the line above has already recorded the failure.
  if (!allowed && !grant) {
    EXPECT_EQ(grant.error(), "Command " + command + " not allowed by ACL");
  }
}

// A call needs both a label that matches one of the capability's windows and a command that it
// grants. Labels are compared in full and with case, which is why "Main", "main-2" and "xmain"
// fail. The "*" may stand for nothing, so "meeting-toast-" passes, while "meeting-toast" lacks the
// final dash.
INSTANTIATE_TEST_SUITE_P(
    Windows, CapabilityCases,
    testing::Values(
        Case{"main", "plugin:window|set_position", true},
        Case{"main", "plugin:webview|create_webview_window", true},
        Case{"main", "plugin:app|version", true},
        Case{"main", "plugin:deep-link|get_current", true},
        Case{"auto-stop-toast", "plugin:window|set_focus", true},
        Case{"info-toast", "plugin:window|close", true},
        Case{"brimwatch", "plugin:window|start_dragging", true},
        Case{"recording-indicator", "plugin:window|start_dragging", true},
        Case{"meeting-toast-abc_123", "plugin:event|emit", true},
        Case{"meeting-toast-abc_123", "plugin:window|set_position", true},
        Case{"meeting-toast-", "plugin:event|listen", true},
        // Only the pattern with "*" matches more than its own text.
        Case{"meeting-toast", "plugin:event|emit", false},
        Case{"meeting-toast", "plugin:window|set_position", false},
        Case{"voice-glow", "plugin:event|emit", false},
        Case{"voice-glow", "plugin:event|listen", false}, Case{"Main", "plugin:event|emit", false},
        Case{"main-2", "plugin:event|emit", false}, Case{"xmain", "plugin:event|emit", false},
        // Commands that the capability does not grant.
        Case{"main", "plugin:opener|open_path", false},
        Case{"main", "plugin:opener|open_url", true},
        Case{"main", "plugin:opener|reveal_item_in_dir", true},
        Case{"main", "plugin:dialog|message", false}, Case{"main", "plugin:dialog|ask", false},
        Case{"main", "plugin:dialog|open", true}, Case{"main", "plugin:dialog|save", true},
        Case{"main", "plugin:shell|execute", true}, Case{"main", "plugin:shell|spawn", false},
        Case{"main", "plugin:shell|kill", false}, Case{"main", "plugin:shell|open", false},
        Case{"main", "plugin:window|set_title", false},
        Case{"main", "plugin:window|maximize", false},
        Case{"main", "plugin:window|toggle_maximize", true},
        Case{"main", "plugin:webview|create_webview", false},
        Case{"main", "plugin:app|app_hide", false},
        Case{"main", "plugin:deep-link|register", false}, Case{"main", "plugin:nope|x", false}));

// Keeps the order of the entries, which the comparisons below depend on. An entry without "url"
// makes at() throw and so fails the test.
std::vector<std::string> urls(const std::vector<json>& entries) {
  std::vector<std::string> out;
  for (const auto& entry : entries) out.push_back(entry.at("url").get<std::string>());
  return out;
}

TEST(CapabilityScopes, OpenUrlRunsWithItsCommandScopeAndTheOpenersGlobalScope) {
  const auto grant = application_table().authorize("plugin:opener|open_url", "meeting-toast-x");
  ASSERT_TRUE(grant);
  EXPECT_EQ(urls(grant->command_scope.allow),
            (std::vector<std::string>{"https://*", "http://*", "obsidian://*"}));
  EXPECT_TRUE(grant->command_scope.deny.empty());
  EXPECT_EQ(urls(grant->global_scope.allow),
            (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
  EXPECT_TRUE(grant->global_scope.deny.empty());

  // A command without a scope of its own still receives the one its plugin shares.
  const auto reveal = application_table().authorize("plugin:opener|reveal_item_in_dir", "main");
  ASSERT_TRUE(reveal);
  EXPECT_TRUE(reveal->command_scope.allow.empty());
  EXPECT_EQ(reveal->global_scope, application_table().global_scope("opener"));
}

TEST(CapabilityScopes, TheShellMayRunOnlyTheSidecar) {
  const auto grant = application_table().authorize("plugin:shell|execute", "main");
  ASSERT_TRUE(grant);
  // The nested pairs form one JSON object, so the list must hold exactly this entry; a second
  // program in the capability would fail the comparison.
  EXPECT_EQ(grant->command_scope.allow,
            (std::vector<json>{{{"args", true}, {"name", "binaries/ffmpeg"}, {"sidecar", true}}}));
  EXPECT_TRUE(grant->global_scope.allow.empty());
}

// A command without scopes gets empty ones instead of an error, so having no scope does not by
// itself refuse a call.
TEST(CapabilityScopes, UnscopedCommandsCarryEmptyScopes) {
  const auto grant = application_table().authorize("plugin:window|hide", "main");
  ASSERT_TRUE(grant);
  EXPECT_EQ(grant->command_scope, Scope{});
  EXPECT_EQ(grant->global_scope, Scope{});
}

// The default set grants both emit and emit_to, and the deny entry takes back only emit_to. The
// last check fails for another reason: "v-1" does not match "w-*".
TEST(CapabilityFile, DenyPermissionsWinOverAllows) {
  auto table = AccessTable::from_capability(R"({"windows": ["w-*"],
      "permissions": ["core:event:default", "core:event:deny-emit-to"]})");
  ASSERT_TRUE(table) << table.error();
  EXPECT_TRUE(table->authorize("plugin:event|emit", "w-1"));
  EXPECT_FALSE(table->authorize("plugin:event|emit_to", "w-1"));
  EXPECT_FALSE(table->authorize("plugin:event|emit", "v-1"));
}

// Each input breaks a different rule: an unknown permission in a known group, an unknown group, a
// missing list, and a scope of the wrong shape. The result is an error with its text, not an
// exception.
TEST(CapabilityFile, MalformedCapabilitiesAreRefusedWithAReason) {
  EXPECT_EQ(AccessTable::from_capability(
                R"({"windows": ["main"], "permissions": ["core:window:allow-fly"]})")
                .error(),
            "unknown permission core:window:allow-fly");
  EXPECT_EQ(
      AccessTable::from_capability(R"({"windows": ["main"], "permissions": ["nope:default"]})")
          .error(),
      "unknown permission nope:default");
  EXPECT_EQ(AccessTable::from_capability(R"({"windows": ["main"]})").error(),
            "a capability needs the lists `windows` and `permissions`");
  EXPECT_EQ(
      AccessTable::from_capability(
          R"({"windows": ["main"], "permissions": [{"identifier": "opener:allow-open-url", "allow": {}}]})")
          .error(),
      "scope `allow` must be a list");
}

struct Glob {
  std::string pattern;
  std::string text;
  bool matches;
};

class GlobCases : public testing::TestWithParam<Glob> {};

TEST_P(GlobCases, MatchTheWholeText) {
  EXPECT_EQ(glob_match(GetParam().pattern, GetParam().text), GetParam().matches);
}

// A "*" stands for any run of characters, also an empty one or one with "/"; the pattern must use
// up the whole text. In "a.png.png" the star has to take "a.png": stopping at the first ".png"
// would leave characters over. In "axxbyy" nothing remains for the final "c".
INSTANTIATE_TEST_SUITE_P(Patterns, GlobCases,
                         testing::Values(Glob{"meeting-toast-*", "meeting-toast-", true},
                                         Glob{"meeting-toast-*", "meeting-toast-a/b", true},
                                         Glob{"meeting-toast-*", "meeting-toast", false},
                                         Glob{"https://*", "https://example.com/a?b", true},
                                         Glob{"https://*", "http://example.com", false},
                                         Glob{"mailto:*", "mailto:", true}, Glob{"*", "", true},
                                         Glob{"a*b*c", "axxbyyc", true},
                                         Glob{"a*b*c", "axxbyy", false},
                                         Glob{"*.png", "a.png.png", true},
                                         Glob{"main", "main", true}, Glob{"main", "mai", false}));

// The guard in front of the commands, through the framework's call path.
class GuardedApp : public testing::Test {
 protected:
  void SetUp() override {
    Context context;
    context.config.identifier = "com.example.capability";
    context.access = std::make_shared<const AccessTable>(application_table());
    Builder builder;
    // Echoes the label of the calling window, so an answer shows both that the handler was reached
    // and on whose behalf.
    builder.invoke_handler([](const AppHandle&, CommandCall call) {
      call.responder.respond(JsonAnswer{json_text(call.window_label)});
      return true;
    });
    auto backend = std::make_unique<headless::HeadlessBackend>();
    // Taken before ownership moves into the app. The pointer does not own the backend and is valid
    // only while the app inside runner_ lives.
    backend_ = backend.get();
    auto app = builder.build(std::move(context), std::move(backend));
    // A fatal failure in SetUp keeps the test body from running, so the tests may use runner_
    // without checking it.
    ASSERT_TRUE(app) << app.error();
    runner_.emplace(std::move(*app), *backend_);
  }
  static std::string json_text(const std::string& text) { return json(text).dump(); }
  // The error arrives as a JSON string, and parsing removes its quotes and escapes. Any other
  // response becomes a marker that equals no refusal text.
  static std::string error_of(const CommandResponse& response) {
    const auto* error = std::get_if<ErrorAnswer>(&response);
    return error ? json::parse(error->json).get<std::string>() : "<answered>";
  }

  headless::HeadlessBackend* backend_ = nullptr;
  std::optional<headless::Runner> runner_;
};

// The capability names no window "voice-glow", yet the application's own command runs, because the
// table governs the "plugin:" commands. The emit is refused before it has any effect, which the
// empty event list confirms.
TEST_F(GuardedApp, AWindowWithoutRightsMayStillCallTheApplicationsCommands) {
  const auto answer = runner_->invoke("voice-glow", "recording_file_size", json::object());
  EXPECT_EQ(std::get<JsonAnswer>(answer).text, R"("voice-glow")");
  EXPECT_EQ(error_of(runner_->invoke("voice-glow", "plugin:event|emit",
                                     json{{"event", "velka:x"}, {"payload", 1}})),
            "Command plugin:event|emit not allowed by ACL");
  EXPECT_TRUE(backend_->delivered_events().empty());
}

TEST_F(GuardedApp, AllowedPluginCommandsRunAndUnknownOnesAreRefusedByTheTable) {
  // The label matches the pattern "meeting-toast-*". A command without a result answers the JSON
  // text "null", and std::get throws if the response is an error instead.
  const auto emitted = runner_->invoke("meeting-toast-m1", "plugin:event|emit",
                                       json{{"event", "velka:x"}, {"payload", 1}});
  EXPECT_EQ(std::get<JsonAnswer>(emitted).text, "null");
  EXPECT_EQ(backend_->delivered_events().size(), 1u);
  EXPECT_EQ(error_of(runner_->invoke("main", "plugin:opener|open_path", json{{"path", "/etc"}})),
            "Command plugin:opener|open_path not allowed by ACL");
  EXPECT_EQ(error_of(runner_->invoke("main", "plugin:dialog|message", json{{"message", "hi"}})),
            "Command plugin:dialog|message not allowed by ACL");
}

}  // namespace
}  // namespace velka::framework
