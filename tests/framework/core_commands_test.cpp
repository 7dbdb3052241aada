// The framework's own page commands, run headless through the same call path as a web view's.
#include "framework/core_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "framework/asset_protocol.h"
#include "framework/headless/runner.h"

namespace velka::framework {
namespace {

using headless::HeadlessBackend;
using headless::Runner;
using nlohmann::json;

// The scale of 2.0 differs from the main window's initial 1.0, so a wrong conversion between
// logical and physical pixels shows. The work area is 40 pixels lower than the monitor: 1400
// against 1440.
Monitor side_monitor() {
  return Monitor{"Side", {1920, 0}, {2560, 1440}, 2.0, {1920, 0}, {2560, 1400}};
}

class CoreCommands : public testing::Test {
 protected:
  // Builds an app with one configured window and no access table, so the tests reach the commands
  // themselves; refusals by the table are covered with GuardedApp.
  void SetUp() override {
    Context context;
    context.config.identifier = "com.example.core";
    context.package = {"velka", *SemVer::parse("0.1.28")};
    WindowConfig main;
    main.label = "main";
    main.width = 450;
    main.height = 800;
    main.min_width = 320;
    main.min_height = 400;
    context.config.windows.push_back(main);
    Builder builder;
    builder.on_window_event(
        [this](const AppHandle&, const std::string& label, const WindowEvent& event) {
          // Only the main window is kept open, so closing it and closing another window take
          // different paths through the same handler.
          if (event.kind == WindowEventKind::kCloseRequested && label == "main") {
            *event.prevent_close = true;
            ++kept_open_;
          }
        });
    // The order matters: the default monitor comes first and is the primary one, and
    // available_monitors answers in this order.
    auto backend = std::make_unique<HeadlessBackend>(
        std::vector<Monitor>{headless::default_monitor(), side_monitor()});
    // Kept for looking at window state after the app has taken ownership; valid only as long as
    // runner_ holds the app.
    backend_ = backend.get();
    auto app = builder.build(std::move(context), std::move(backend));
    ASSERT_TRUE(app) << app.error();
    runner_.emplace(std::move(*app), *backend_);
  }

  // The JSON answer, or the error text prefixed with "error: ".
  std::string call(const std::string& name, const json& args, const std::string& from = "main") {
    const auto response = runner_->invoke(from, name, args);
    // The text is returned as it came, without parsing, so the expected strings in the tests also
    // fix the order of members and the form of numbers, such as "1.0".
    if (const auto* answer = std::get_if<JsonAnswer>(&response)) return answer->text;
    if (const auto* error = std::get_if<ErrorAnswer>(&response)) {
      return "error: " + json::parse(error->json).get<std::string>();
    }
    return "<bytes>";
  }

  // Waits until the loop has run everything posted so far.
  void settle() { call("plugin:app|name", json::object()); }

  HeadlessBackend* backend_ = nullptr;
  std::optional<Runner> runner_;
  // Counted in the window event handler and read by the test. It is atomic because the two may run
  // on different threads.
  std::atomic<int> kept_open_ = 0;
};

// Each request answers just "null", so its effect is read from the backend's record of the window,
// and later through the matching query command.
TEST_F(CoreCommands, WindowRequestsChangeTheAddressedWindow) {
  EXPECT_EQ(call("plugin:window|set_size",
                 {{"label", "main"}, {"value", {{"width", 500}, {"height", 640}}}}),
            "null");
  EXPECT_EQ(
      call("plugin:window|set_position", {{"label", "main"}, {"value", {{"x", 10.5}, {"y", 40}}}}),
      "null");
  EXPECT_EQ(call("plugin:window|set_always_on_top", {{"label", "main"}, {"value", true}}), "null");
  EXPECT_EQ(call("plugin:window|minimize", {{"label", "main"}}), "null");
  EXPECT_EQ(call("plugin:window|start_dragging", {{"label", "main"}}), "null");
  const auto main = backend_->window("main");
  ASSERT_TRUE(main);
  EXPECT_EQ(main->size, (LogicalSize{500, 640}));
  // Positions are logical and may have fractions; 10.5 must not be rounded on the way.
  EXPECT_EQ(main->position, (LogicalPosition{10.5, 40}));
  EXPECT_TRUE(main->always_on_top);
  EXPECT_TRUE(main->minimized);
  EXPECT_EQ(main->drags, 1);
  EXPECT_EQ(call("plugin:window|is_minimized", {{"label", "main"}}), "true");
  EXPECT_EQ(call("plugin:window|unminimize", {{"label", "main"}}), "null");
  EXPECT_EQ(call("plugin:window|is_minimized", {{"label", "main"}}), "false");
  EXPECT_EQ(call("plugin:window|hide", {{"label", "main"}}), "null");
  EXPECT_EQ(call("plugin:window|is_visible", {{"label", "main"}}), "false");
  // The empty braces make a JSON null rather than an empty object, so the command also has to cope
  // with having no arguments at all.
  EXPECT_EQ(call("plugin:window|show", {}), "null");  // without a label: the calling window
  EXPECT_EQ(call("plugin:window|is_visible", {{"label", "main"}}), "true");
}

TEST_F(CoreCommands, WindowQueriesAnswerPhysicalPixels) {
  EXPECT_EQ(call("plugin:window|scale_factor", {{"label", "main"}}), "1.0");
  // At scale 1 the physical size equals the configured logical size of 450 by 800.
  EXPECT_EQ(call("plugin:window|inner_size", {{"label", "main"}}), R"({"width":450,"height":800})");
  // Logical (2000, 20) lies on the side monitor, at scale 2.
  call("plugin:window|set_position", {{"label", "main"}, {"value", {{"x", 2000}, {"y", 20}}}});
  // Physical is logical times the scale of the window's monitor: 2000 * 2 = 4000 and 20 * 2 = 40.
  EXPECT_EQ(call("plugin:window|outer_position", {{"label", "main"}}), R"({"x":4000,"y":40})");
  EXPECT_EQ(call("plugin:window|current_monitor", {{"label", "main"}}),
            R"({"name":"Side","position":{"x":1920,"y":0},"size":{"width":2560,"height":1440},)"
            R"("scaleFactor":2.0,"workArea":{"position":{"x":1920,"y":0},)"
            R"("size":{"width":2560,"height":1400}}})");
  EXPECT_EQ(call("plugin:window|primary_monitor", {}), monitor_json(headless::default_monitor()));
  EXPECT_EQ(
      call("plugin:window|available_monitors", {}),
      "[" + monitor_json(headless::default_monitor()) + "," + monitor_json(side_monitor()) + "]");
  EXPECT_EQ(call("plugin:window|get_all_windows", {}), R"(["main"])");
  // Until a position is set there is an error and not (0, 0), which would look like a real place.
  // Coordinates may be negative, as -3 below shows.
  EXPECT_EQ(call("plugin:window|cursor_position", {}),
            "error: the cursor position is not available");
  backend_->set_cursor_position(PhysicalPosition{12, -3});
  EXPECT_EQ(call("plugin:window|cursor_position", {}), R"({"x":12,"y":-3})");
}

// The messages name the argument and the command without its plugin prefix. They tell a missing
// argument from a missing field inside one, and a wrong type from both; the offending value is
// worded as json_errors::describe words it.
TEST_F(CoreCommands, BadArgumentsAndUnknownWindowsAreRefused) {
  EXPECT_EQ(call("plugin:window|set_size", {{"label", "main"}}),
            "error: invalid args `value` for command `set_size`: command set_size missing "
            "required key value");
  EXPECT_EQ(call("plugin:window|set_size", {{"label", "main"}, {"value", {{"width", 1}}}}),
            "error: invalid args `value` for command `set_size`: missing field `height`");
  EXPECT_EQ(call("plugin:window|set_always_on_top", {{"label", "main"}, {"value", "yes"}}),
            "error: invalid args `value` for command `set_always_on_top`: invalid type: string "
            "\"yes\", expected a boolean");
  EXPECT_EQ(call("plugin:window|hide", {{"label", 3}}),
            "error: invalid args `label` for command `hide`: invalid type: integer `3`, expected "
            "a string");
  // The label is a proper string here, so the arguments pass and the lookup of the window is what
  // fails.
  EXPECT_EQ(call("plugin:window|hide", {{"label", "nowhere"}}),
            "error: window `nowhere` not found");
  EXPECT_EQ(call("plugin:window|close", {{"label", "nowhere"}}),
            "error: window `nowhere` not found");
}

// The answer "null" says only that the close was requested. Whether the window goes is decided by
// the window event handler, so each check waits with settle first.
TEST_F(CoreCommands, CloseGoesThroughTheWindowEventPolicy) {
  EXPECT_EQ(call("plugin:window|close", {{"label", "main"}}), "null");
  settle();
  EXPECT_EQ(kept_open_.load(), 1);
  EXPECT_TRUE(backend_->window("main"));

  EXPECT_EQ(
      call("plugin:webview|create_webview_window",
           {{"options", {{"label", "info-toast"}, {"url", "index.html?velka-window=info-toast"}}}}),
      "null");
  // The window asks for its own closing. The settle call after it comes from "main", which still
  // exists because its close was prevented above.
  EXPECT_EQ(call("plugin:window|close", {{"label", "info-toast"}}, "info-toast"), "null");
  settle();
  EXPECT_FALSE(backend_->window("info-toast"));
}

TEST_F(CoreCommands, PagesCreateWindowsFromTheirOptions) {
  // Page options use camelCase names, which end up in the fields of WindowConfig. Many values here
  // differ from the defaults of a plain window, so an option that is ignored shows up below.
  const json options = {{"label", "meeting-toast-abc"},
                        {"url", "index.html?velka-window=meeting-toast"},
                        {"title", ""},
                        {"width", 380},
                        {"height", 132},
                        {"x", 1500},
                        {"y", 60},
                        {"decorations", false},
                        {"transparent", true},
                        {"backgroundColor", {0, 0, 0, 0}},
                        {"resizable", false},
                        {"alwaysOnTop", true},
                        {"skipTaskbar", true},
                        {"focus", false},
                        {"shadow", false},
                        {"visibleOnAllWorkspaces", true}};
  EXPECT_EQ(call("plugin:webview|create_webview_window", {{"options", options}}), "null");
  const auto toast = backend_->window("meeting-toast-abc");
  ASSERT_TRUE(toast);
  const WindowConfig& config = toast->config;
  // The relative address is completed with the application's origin, and its query is kept.
  EXPECT_EQ(config.url, "velka-app://localhost/index.html?velka-window=meeting-toast");
  EXPECT_EQ(config.width, 380);
  EXPECT_EQ(config.height, 132);
  EXPECT_EQ(config.x, 1500);
  EXPECT_EQ(config.y, 60);
  EXPECT_FALSE(config.decorations);
  EXPECT_TRUE(config.transparent);
  EXPECT_EQ(config.background_color, (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_FALSE(config.resizable);
  EXPECT_TRUE(config.always_on_top);
  EXPECT_TRUE(config.skip_taskbar);
  EXPECT_FALSE(config.focus);
  EXPECT_FALSE(config.shadow);
  EXPECT_TRUE(config.visible_on_all_workspaces);
  // Labels are unique among open windows. A repeated request is refused rather than answered with
  // the existing window.
  EXPECT_EQ(call("plugin:webview|create_webview_window", {{"options", options}}),
            "error: a window with label `meeting-toast-abc` already exists");
}

struct BadOptions {
  json options;
  std::string error;
};

class WindowOptions : public testing::TestWithParam<BadOptions> {};

// The options are converted directly, without an app or a backend, so a refusal here comes before
// any window could be made.
TEST_P(WindowOptions, AreRefusedWithAReason) {
  const auto config = window_config_from_options(GetParam().options);
  ASSERT_FALSE(config);
  EXPECT_EQ(config.error(), GetParam().error);
}

// The rows range from the wrong kind of value through a missing or invalid label to single fields.
// {0, 0, 300} has a valid number of channels but one above 255. The last address begins with the
// text of the application's origin, yet its host goes on, so a plain prefix comparison would
// wrongly accept it.
INSTANTIATE_TEST_SUITE_P(
    Invalid, WindowOptions,
    testing::Values(
        BadOptions{json::array(),
                   "invalid args `options` for command `create_webview_window`: invalid type: "
                   "sequence, expected a map"},
        BadOptions{{{"url", "index.html"}},
                   "invalid args `options` for command `create_webview_window`: missing field "
                   "`label`"},
        BadOptions{{{"label", "a b"}},
                   "Window labels must only include alphanumeric characters, `-`, `/`, `:` and "
                   "`_`."},
        BadOptions{{{"label", "toast"}, {"width", "wide"}},
                   "invalid args `options` for command `create_webview_window`: invalid type: "
                   "string \"wide\", expected f64 in `width`"},
        BadOptions{{{"label", "toast"}, {"backgroundColor", {0, 0, 300}}},
                   "invalid args `options` for command `create_webview_window`: invalid type: "
                   "sequence, expected a list of 3 or 4 channels from 0 to 255 in "
                   "`backgroundColor`"},
        BadOptions{{{"label", "toast"}, {"url", "https://example.com/"}},
                   "https://example.com/ is not an address of the application's pages"},
        BadOptions{{{"label", "toast"}, {"url", "velka-app://localhost.example.com/"}},
                   "velka-app://localhost.example.com/ is not an address of the application's "
                   "pages"}));

// Only the label is required. Three color channels get the alpha 255, and an explicit null counts
// as an option left out, so x stays without a value.
TEST(WindowOptionDefaults, AreThoseOfAPlainWindow) {
  const auto config = window_config_from_options({{"label", "plain"}});
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(config->url, "velka-app://localhost/index.html");
  EXPECT_TRUE(config->visible);
  EXPECT_TRUE(config->decorations);
  EXPECT_FALSE(config->transparent);
  EXPECT_EQ(config->background_color, (std::array<std::uint8_t, 4>{255, 255, 255, 255}));
  const auto opaque_rgb = window_config_from_options(
      {{"label", "rgb"}, {"backgroundColor", {1, 2, 3}}, {"x", nullptr}});
  ASSERT_TRUE(opaque_rgb);
  EXPECT_EQ(opaque_rgb->background_color, (std::array<std::uint8_t, 4>{1, 2, 3, 255}));
  EXPECT_FALSE(opaque_rgb->x);
}

// Text without a scheme becomes a path below the origin, while another scheme is refused.
// "//evil.example/x" would name a host under the usual URL rules; here it remains a path. An
// origin without a path gains "/", also in front of a query.
TEST(AppUrls, StayInTheApplicationsOrigin) {
  EXPECT_EQ(app_url("index.html"), "velka-app://localhost/index.html");
  EXPECT_EQ(app_url("/notes/1?x=2"), "velka-app://localhost/notes/1?x=2");
  EXPECT_EQ(app_url("velka-app://localhost"), "velka-app://localhost/");
  EXPECT_EQ(app_url("velka-app://localhost?a"), "velka-app://localhost/?a");
  EXPECT_EQ(app_url("velka-app://localhost/index.html"), "velka-app://localhost/index.html");
  EXPECT_EQ(app_url("//evil.example/x"), "velka-app://localhost//evil.example/x");
  EXPECT_FALSE(app_url("javascript:alert(1)"));
  EXPECT_FALSE(app_url("velka://auth"));
  EXPECT_FALSE(app_url("file:///etc/passwd"));
  // After the host the address must end or go on with "/", "?" or "#"; the extra "x" below makes
  // another host.
  EXPECT_TRUE(is_app_address("velka-app://localhost#top"));
  EXPECT_FALSE(is_app_address("velka-app://localhostx/"));
}

// A window's record holds the set of event names it listens to. The changes are seen only after
// settle, and removing one name leaves the others in place.
TEST_F(CoreCommands, ListeningIsRecordedPerWindow) {
  EXPECT_EQ(call("plugin:event|listen", {{"event", "velka:recording:pcm-frame"}}), "null");
  EXPECT_EQ(call("plugin:event|listen", {{"event", "deep-link://new-url"}}), "null");
  settle();
  EXPECT_EQ(backend_->window("main")->listening,
            (std::set<std::string>{"deep-link://new-url", "velka:recording:pcm-frame"}));
  EXPECT_EQ(call("plugin:event|unlisten", {{"event", "velka:recording:pcm-frame"}}), "null");
  settle();
  EXPECT_EQ(backend_->window("main")->listening, (std::set<std::string>{"deep-link://new-url"}));
  EXPECT_EQ(call("plugin:event|listen", {{"event", "bad name"}}),
            "error: Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
}

// Both values come from the package set in SetUp. They are JSON strings, hence the quotes within
// the expected text.
TEST_F(CoreCommands, TheApplicationsNameAndVersion) {
  EXPECT_EQ(call("plugin:app|version", {}), R"("0.1.28")");
  EXPECT_EQ(call("plugin:app|name", {}), R"("velka")");
}

}  // namespace
}  // namespace velka::framework
