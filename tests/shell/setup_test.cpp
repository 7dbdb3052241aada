/*
 * Tests the set-up step with its outside actions replaced by recording fakes, then the debug-log
 * text and the main window's placement on their own. The fixture builds an application on a
 * headless backend, whose set-up hook calls setup_app with the fakes. Each fake appends a name to
 * a shared list, so a test can compare the order of steps with the captured output and the
 * window's final state. Flags that make a step fail must be set before run().
 */
#include "lib/setup.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>

#include "base/json_text.h"
#include "framework/headless/runner.h"

namespace velka::lib {
namespace {

using framework::Monitor;
using framework::headless::HeadlessBackend;
using framework::headless::Runner;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The configured height of 800 differs from the 900 that placement gives on a 1080-high screen, so
// a test can tell from the size alone whether placement ran.
framework::Context context_with_main() {
  framework::Context context;
  context.config.identifier = "com.example.velka-test";
  framework::WindowConfig main;
  main.label = "main";
  main.width = 450;
  main.height = 800;
  context.config.windows.push_back(main);
  return context;
}

// Builds a monitor whose top edge is at 0 and passes the same rectangle for both of its areas, so
// nothing is reserved for panels. Position and size are in physical pixels; dividing the size by
// the scale gives logical units.
Monitor monitor(std::int32_t x, std::uint32_t width, std::uint32_t height, double scale) {
  return Monitor{"m", {x, 0}, {width, height}, scale, {x, 0}, {width, height}};
}

// The set-up step on a headless application whose every outside step is a recording fake.
class SetupTest : public ::testing::Test {
 protected:
  SetupTest() {
    steps_.register_schemes = [this](const framework::AppHandle&) { record("schemes"); };
    steps_.build_tray = [this](const framework::AppHandle&) -> std::expected<void, std::string> {
      record("tray");
      // The flag is read when the step runs, not when the fake is made, so a test can still set it
      // after the fixture is constructed.
      if (tray_fails_) return std::unexpected("asset not found: tray icon: broken");
      return {};
    };
    steps_.start_meeting_detector =
        [this](const framework::AppHandle&,
               std::shared_ptr<std::atomic<bool>> active) -> std::expected<void, std::string> {
      record("detector");
      // Keeps the pointer that was handed over, so a test can check it is the same object as
      // recording_active_ and not a copy of its value.
      detector_flag_ = active;
      if (detector_fails_) {
        return std::unexpected("Failed to spawn meeting detector thread: Resource unavailable");
      }
      return {};
    };
    steps_.open_activity_store = [this](const framework::AppHandle&) { record("store"); };
  }

  // Builds the application and starts it on the given monitors. Tests capture output before
  // calling this and read it straight afterwards, so set-up has to be finished when it returns. An
  // empty list stands for a machine without a screen.
  void run(std::vector<Monitor> monitors = {monitor(0, 1920, 1080, 1.0)}) {
    auto backend = std::make_unique<HeadlessBackend>(std::move(monitors));
    // The raw pointer is taken before ownership moves into build(), because the tests still need
    // to look at the windows afterwards.
    backend_ = backend.get();
    framework::Builder builder;
    builder.setup([this](const framework::AppHandle& app) {
      setup_app(app, steps_, recording_active_);
      // Recorded only after setup_app returns, so "done" shows that control came back even when a
      // step failed.
      record("done");
    });
    auto app = builder.build(context_with_main(), std::move(backend));
    ASSERT_TRUE(app);
    runner_.emplace(std::move(*app), *backend_);
  }

  // The lock lets a step record from one thread while the test reads the list from another.
  void record(const std::string& step) {
    std::lock_guard lock(mutex_);
    steps_run_.push_back(step);
  }
  std::vector<std::string> steps_run() {
    std::lock_guard lock(mutex_);
    return steps_run_;
  }

  SetupSteps steps_;
  bool tray_fails_ = false;
  bool detector_fails_ = false;
  std::shared_ptr<std::atomic<bool>> recording_active_ = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> detector_flag_;
  std::mutex mutex_;
  std::vector<std::string> steps_run_;
  HeadlessBackend* backend_ = nullptr;
  // Declared last and so destroyed first: the application's hook captures this fixture and uses
  // the fields above.
  std::optional<Runner> runner_;
};

TEST_F(SetupTest, RunsItsStepsInOrderAndPlacesTheWindowLast) {
  testing::internal::CaptureStdout();
  run();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_THAT(steps_run(), ElementsAre("schemes", "tray", "detector", "store", "done"));
  // Compares the pointers themselves, since two separate flags that both hold false would not be
  // shared.
  EXPECT_EQ(detector_flag_, recording_active_) << "the detector shares the recording flag";
  const auto main = backend_->window("main");
  ASSERT_TRUE(main);
  EXPECT_EQ(main->position, (framework::LogicalPosition{1454, 40}));
  EXPECT_EQ(main->size, (framework::LogicalSize{450, 900}));
  EXPECT_THAT(out, HasSubstr("[Window] Positioned at (1454, 40), size 450\u00d7900 (screen "
                             "1920\u00d71080, scale 1)\n"));
}

TEST_F(SetupTest, AFailingTrayIsReportedAndStartUpGoesOn) {
  tray_fails_ = true;
  testing::internal::CaptureStderr();
  run();
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("[Tray] Failed to build tray icon: asset not found: tray icon: broken\n"));
  // The tray's error is printed but does not cut the list short: the detector and the store still
  // run.
  EXPECT_THAT(steps_run(), ElementsAre("schemes", "tray", "detector", "store", "done"));
  EXPECT_EQ(backend_->window("main")->position.x, 1454);
}

TEST_F(SetupTest, AStoreThatDoesNotOpenLeavesTheRestInPlace) {
  // This step returns nothing, so it has to report its own failure, and setup_app carries on as
  // after a success.
  steps_.open_activity_store = [this](const framework::AppHandle&) {
    record("store");
    fmt::print(stderr, "[ActivityCapture] store init failed (capture disabled): locked\n");
  };
  testing::internal::CaptureStderr();
  run();
  testing::internal::GetCapturedStderr();
  EXPECT_THAT(steps_run(), ElementsAre("schemes", "tray", "detector", "store", "done"));
  EXPECT_EQ(backend_->window("main")->size.height, 900);
}

TEST_F(SetupTest, ADetectorThatCannotStartEndsStartUpWithCode101) {
  detector_fails_ = true;
  testing::internal::CaptureStderr();
  run();
  // The stop asks for code 0, yet 101 comes back: the code set by the failed start wins over the
  // later request.
  EXPECT_EQ(runner_->stop(0), 101);
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("Failed to spawn meeting detector thread: Resource unavailable\n"));
  // No "store" here, because a detector failure skips what follows it, but "done" is present since
  // setup_app returns normally and does not throw.
  EXPECT_THAT(steps_run(), ElementsAre("schemes", "tray", "detector", "done"));
}

TEST_F(SetupTest, WithoutAMonitorThePlacementIsSkippedSilently) {
  testing::internal::CaptureStdout();
  run({});
  EXPECT_THAT(testing::internal::GetCapturedStdout(), Not(HasSubstr("[Window]")));
  // The window keeps its configured 450 by 800, since there is no screen to place it on.
  EXPECT_EQ(backend_->window("main")->size, (framework::LogicalSize{450, 800}));
  EXPECT_THAT(steps_run(), ElementsAre("schemes", "tray", "detector", "store", "done"));
}

TEST_F(SetupTest, PagesLogThroughTheDebugLogEvent) {
  run();
  testing::internal::CaptureStderr();
  // The payload is JSON, so its escapes decode to a real newline and an escape character. Both
  // must be printed as visible text, or a page could break up log lines or control the terminal.
  // The one real newline in each line of output is the logger's own.
  runner_->app().emit("activity://debug-log", R"("[overlay] mounted\n\u001b[2J")");
  runner_->app().emit("activity://debug-log", R"({"a":1})");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[overlay] mounted\\n\\x1b[2J\n{\"a\":1}\n");
}

// A JSON string gives its decoded text, while other JSON and text that does not parse are shown as
// they came. Control characters are escaped in either case.
TEST(DebugLogText, TakesAStringsTextElseThePayloadWithControlsEscapedAndCapped) {
  EXPECT_EQ(debug_log_text(R"("hello")"), "hello");
  EXPECT_EQ(debug_log_text(R"(  "spaced"  )"), "spaced");
  EXPECT_EQ(debug_log_text(R"({"k":[1,2]})"), R"({"k":[1,2]})");
  EXPECT_EQ(debug_log_text("42"), "42");
  EXPECT_EQ(debug_log_text("not json\n"), "not json\\n");
  EXPECT_EQ(debug_log_text(R"("tab\tand\rcr\u007f")"), "tab\\tand\\rcr\\x7f");

  // The two-byte character starts at the last byte the limit allows, so it would be split by a
  // plain cut. The cut moves back before it, and the count is its 2 bytes plus the 4 of "tail".
  const std::string long_text = std::string(kDebugLogLimit - 1, 'a') + "\u00e9" + "tail";
  const std::string capped = debug_log_text(base::json_quote(long_text));
  EXPECT_EQ(capped, std::string(kDebugLogLimit - 1, 'a') + "\u2026 (6 bytes cut)")
      << "the cut falls before a character, never inside it";
}

struct PlacementCase {
  Monitor monitor;
  MainWindowPlacement expected;
};

TEST(MainWindowPlacement, RightEdgeOfItsOwnMonitor) {
  // In logical units x is the screen width less 466, y is 40, and the height is the smaller of 900
  // and the screen height less 80. The position is then scaled and moved by the monitor's origin.
  // At scale 1.25, 1920 by 1080 becomes 1536 by 864, so x is 1070 and the height 784; 1070 times
  // 1.25 is 1337.5, cut to 1337. On the 60-high screen the height comes to -20, and only the final
  // size is raised to 0.
  const PlacementCase cases[] = {
      {monitor(0, 1920, 1080, 1.0), {1920, 1080, 1454, 40, 450, 900, {1454, 40}, {450, 900}}},
      {monitor(0, 1920, 1080, 1.25), {1536, 864, 1070, 40, 450, 784, {1337, 50}, {450, 784}}},
      {monitor(0, 1366, 768, 1.0), {1366, 768, 900, 40, 450, 688, {900, 40}, {450, 688}}},
      {monitor(-1920, 1920, 1080, 1.0), {1920, 1080, 1454, 40, 450, 900, {-466, 40}, {450, 900}}},
      {monitor(2560, 3840, 2160, 2.0), {1920, 1080, 1454, 40, 450, 900, {5468, 80}, {450, 900}}},
      {monitor(0, 400, 60, 1.0), {400, 60, -66, 40, 450, -20, {-66, 40}, {450, 0}}},
  };
  for (const auto& c : cases) {
    const auto placement = main_window_placement(c.monitor);
    EXPECT_EQ(placement.screen_width, c.expected.screen_width);
    EXPECT_EQ(placement.screen_height, c.expected.screen_height);
    EXPECT_EQ(placement.x, c.expected.x);
    EXPECT_EQ(placement.y, c.expected.y);
    EXPECT_EQ(placement.height, c.expected.height);
    EXPECT_EQ(placement.position, c.expected.position)
        << c.monitor.position.x << " " << c.monitor.scale_factor;
    EXPECT_EQ(placement.size, c.expected.size);
  }
}

TEST(MainWindowPlacement, TheLogLineShowsLogicalUnitsAndTheShortestScale) {
  auto backend =
      std::make_unique<HeadlessBackend>(std::vector<Monitor>{monitor(0, 1920, 1080, 1.25)});
  HeadlessBackend& headless = *backend;
  framework::Builder builder;
  // Uses place_main_window itself as the hook, so nothing but the placement line can come from
  // set-up.
  builder.setup(place_main_window);
  auto app = builder.build(context_with_main(), std::move(backend));
  // Capture starts after build() and ends once the Runner is constructed, so the hook has to run
  // during that construction.
  testing::internal::CaptureStdout();
  Runner runner(std::move(*app), headless);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[Window] Positioned at (1070, 40), size 450\u00d7784 (screen 1536\u00d7864, scale "
            "1.25)\n");
}

}  // namespace
}  // namespace velka::lib
