/*
 * Exercises the application framework on a headless backend, where calls, events and close
 * requests are injected by code instead of a real page. The usual path starts with callbacks
 * registered on a Builder; build() turns it into an App and keeps a raw pointer to the backend.
 * The App then moves into a Runner, which makes the calls, while the raw pointer serves to inject
 * input and read back windows and delivered events. Plug-in failure and the data folder are tested
 * without a Runner.
 */
#include "framework/app.h"

#include <gtest/gtest.h>

#include <future>

#include "framework/headless/runner.h"

namespace velka::framework {
namespace {

using headless::HeadlessBackend;
using headless::Runner;

// The window label matters: tests look up, close and call from "main", so it has to be in the
// configuration.
Context test_context() {
  Context context;
  context.config.identifier = "com.example.test";
  WindowConfig main;
  main.label = "main";
  main.width = 450;
  main.height = 800;
  context.config.windows.push_back(main);
  return context;
}

// The backend pointer does not own anything; ownership went into Builder::build() with the
// unique_ptr.
struct Built {
  HeadlessBackend* backend;
  App app;
};

Built build(Builder& builder) {
  auto backend = std::make_unique<HeadlessBackend>();
  // Taken before the move below, which leaves the unique_ptr empty.
  HeadlessBackend* raw = backend.get();
  auto app = builder.build(test_context(), std::move(backend));
  EXPECT_TRUE(app) << (app ? "" : app.error());
  return {raw, std::move(*app)};
}

// Returns the error as JSON text, so expected strings carry their own quotes. Any other kind of
// answer gives a marker that matches no expected error, and the comparison fails with a readable
// message.
std::string error_of(const CommandResponse& response) {
  const auto* error = std::get_if<ErrorAnswer>(&response);
  return error ? error->json : "<not an error>";
}

TEST(App, UnknownNamesAreRejectedWithTheNotFoundText) {
  Builder builder;
  // Returning false tells the framework that the handler does not know the command, and the
  // framework then writes the answer itself.
  builder.invoke_handler([](const AppHandle&, CommandCall) { return false; });
  auto [backend, app] = build(builder);
  Runner runner(std::move(app), *backend);
  EXPECT_EQ(error_of(runner.invoke("nope", nlohmann::json::object())),
            R"("Command nope not found")");
  EXPECT_EQ(error_of(runner.invoke("plugin:nope|x", nlohmann::json::object())),
            R"("Command plugin:nope|x not found")");
}

TEST(App, TheHandlerSeesTheCallingWindowAndAnswersOnce) {
  Builder builder;
  // A promise accepts one value, so a second run of the handler would throw at set_value.
  std::promise<std::string> seen_label;
  builder.invoke_handler([&](const AppHandle&, CommandCall call) {
    seen_label.set_value(call.window_label);
    call.responder.respond(JsonAnswer{"1"});
    // The first answer wins: the second respond() reports false and the caller still receives "1".
    EXPECT_FALSE(call.responder.respond(JsonAnswer{"2"}));
    return true;
  });
  auto [backend, app] = build(builder);
  Runner runner(std::move(app), *backend);
  const auto answer = runner.invoke("info-toast", "anything", nlohmann::json::object());
  EXPECT_EQ(std::get<JsonAnswer>(answer).text, "1");
  EXPECT_EQ(seen_label.get_future().get(), "info-toast");
}

TEST(App, CallsFromAnotherOriginAreRefusedBeforeDispatch) {
  Builder builder;
  bool dispatched = false;
  // The assignment is also the return value, so a call that got through would both set the flag
  // and count as handled.
  builder.invoke_handler([&](const AppHandle&, CommandCall) { return dispatched = true; });
  auto [backend, app] = build(builder);
  Runner runner(std::move(app), *backend);
  std::promise<CommandResponse> answer;
  backend->call_from_page("main", "recording_file_size", nlohmann::json::object(),
                          Responder([&](CommandResponse r) { answer.set_value(std::move(r)); }),
                          "https://evil.example");
  EXPECT_EQ(error_of(answer.get_future().get()),
            R"("Origin https://evil.example is not allowed to call commands")");
  EXPECT_FALSE(dispatched);
}

TEST(App, EventsReachNativeListenersAndPages) {
  Builder builder;
  auto [backend, app] = build(builder);
  Runner runner(std::move(app), *backend);
  std::promise<std::string> heard;
  runner.app().listen("activity://debug-log",
                      [&](const Event& event) { heard.set_value(event.payload_json); });

  // An emit from a page has no target, so it must reach the native listener as well as the pages.
  // It is recorded as the first event, ahead of the targeted one below.
  runner.invoke("main", "plugin:event|emit",
                nlohmann::json{{"event", "activity://debug-log"}, {"payload", "hello"}});
  EXPECT_EQ(heard.get_future().get(), R"("hello")");

  runner.app().emit_to("recording-indicator", "velka:indicator:state", R"({"phase":"paused"})");
  const auto events = backend->delivered_events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_FALSE(events[0].target);
  EXPECT_EQ(events[1].target, "recording-indicator");
  EXPECT_EQ(events[1].payload_json, R"({"phase":"paused"})");
}

TEST(App, WindowsExistBeforeSetupWhichRunsOnce) {
  Builder builder;
  int setups = 0;
  bool main_existed = false;
  builder.setup([&](const AppHandle& app) {
    ++setups;
    main_existed = app.has_window("main");
  });
  auto [backend, app] = build(builder);
  Runner runner(std::move(app), *backend);
  // The results are read after stop(), so a second run of setup during the session would show in
  // the count.
  runner.stop();
  EXPECT_EQ(setups, 1);
  EXPECT_TRUE(main_existed);
}

TEST(App, TheClosePolicyCanKeepAWindowOpen) {
  Builder builder;
  builder.on_window_event(
      [](const AppHandle& app, const std::string& label, const WindowEvent& event) {
        // Setting prevent_close keeps the window alive while hide() takes it off the screen, hence
        // the two checks below: the window still exists, but is not visible.
        if (event.kind == WindowEventKind::kCloseRequested && label == "main") {
          *event.prevent_close = true;
          (void)app.windows().hide(label);
        }
      });
  auto [backend, app] = build(builder);
  Runner runner(std::move(app), *backend);
  backend->request_close("main");
  runner.stop();
  ASSERT_TRUE(backend->window("main"));
  EXPECT_FALSE(backend->window("main")->visible);
}

// Notes its name before it reports failure, so a failing plug-in also appears in the order. The
// vector is held by reference and must outlive the plug-in.
class RecordingPlugin : public Plugin {
 public:
  RecordingPlugin(std::string name, std::vector<std::string>& order, bool fail)
      : name_(std::move(name)), order_(order), fail_(fail) {}
  std::string name() const override { return name_; }
  std::expected<void, std::string> initialize(const AppHandle&, const nlohmann::json&) override {
    order_.push_back(name_);
    if (fail_) return std::unexpected("broken");
    return {};
  }

 private:
  std::string name_;
  std::vector<std::string>& order_;
  bool fail_;
};

// The second plug-in fails, so "deep-link" must be missing from the order, and the build error
// must name "opener" and carry its reason.
TEST(Builder, InitialisesPluginsInOrderAndStopsAtAFailure) {
  std::vector<std::string> order;
  Builder builder;
  builder.plugin(std::make_unique<RecordingPlugin>("single-instance", order, false))
      .plugin(std::make_unique<RecordingPlugin>("opener", order, true))
      .plugin(std::make_unique<RecordingPlugin>("deep-link", order, false));
  auto app = builder.build(test_context(), std::make_unique<HeadlessBackend>());
  ASSERT_FALSE(app);
  EXPECT_EQ(app.error(), "plug-in opener failed to initialise: broken");
  EXPECT_EQ(order, (std::vector<std::string>{"single-instance", "opener"}));
}

TEST(DataDir, FollowsXdgDataHomeElseHome) {
  setenv("XDG_DATA_HOME", "/tmp/xdg-data", 1);
  EXPECT_EQ(data_dir_for("com.quillmoor.velka").value(), "/tmp/xdg-data/com.quillmoor.velka");
  // The XDG rules require an absolute path, so a relative value counts as unset and the folder
  // falls back to .local/share under HOME.
  setenv("XDG_DATA_HOME", "relative/ignored", 1);
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(data_dir_for("com.quillmoor.velka").value(),
            "/home/someone/.local/share/com.quillmoor.velka");
  // The environment belongs to the whole process, so the relative value would otherwise remain for
  // tests that run later.
  unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace velka::framework
