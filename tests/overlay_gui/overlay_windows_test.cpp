// The recording indicator on the real GTK host: the main page (the application's own) opens it
// with the overlay launchers, the indicator page shows the state the main page pushes, and the
// place the window is moved to is where the next indicator opens.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <thread>
#include <type_traits>
#include <utility>

#include "framework_gtk/fixture_app.h"

namespace velka::tests {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::string_view kIndicator = "recording-indicator";

// Page scripts report through the fixture's "report" command.
constexpr std::string_view kReportFunction = R"(
  window.__report ??= (key, value) =>
    __VELKA_BRIDGE__.invoke("report", { key, value: JSON.stringify(value ?? null) });
)";

// Loads the launchers into the main page, opens the indicator and reports the windows.
constexpr std::string_view kOpenIndicator = R"(
  if (window.__VELKA_BRIDGE__ && !window.__launchers) {
    window.__launchers = import("/gui-harness/launchers.js");
    (async () => {
      try {
        const { showRecordingIndicator } = await window.__launchers;
        await showRecordingIndicator();
        __report("opened", await __VELKA_BRIDGE__.invoke("plugin:window|get_all_windows",
                                                          { label: "main" }));
      } catch (error) {
        __report("opened", { error: String(error) });
      }
    })();
  }
)";

// Pushes a paused state with a meeting title every 200 ms, as the main window's bridge does on
// every change, until told to stop.
constexpr std::string_view kPushState = R"(
  window.__launchers.then(({ pushIndicatorState }) => {
    const state = { phase: "paused", elapsed: 754, meetingTitle: "GUI check" };
    window.__pushing = setInterval(() => pushIndicatorState(state), 200);
    __report("pushing", true);
  });
)";

// Waits in the indicator's page until the pushed state shows, then reports what it shows.
constexpr std::string_view kReadIndicator = R"(
  if (window.__VELKA_BRIDGE__ && document.querySelector(".velka-ind-card") && !window.__reading) {
    window.__reading = (async () => {
      const text = (selector) => document.querySelector(selector)?.textContent ?? null;
      for (let i = 0; i < 150 && text(".velka-ind-time") !== "12:34"; i++) {
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      __report("indicator", {
        label: __VELKA_BRIDGE__.label,
        page: new URLSearchParams(location.search).get("velka-window"),
        overlay: document.documentElement.classList.contains("velka-overlay-window"),
        time: text(".velka-ind-time"),
        paused: text(".velka-ind-paused"),
        title: text(".velka-ind-title"),
      });
    })();
  }
)";

constexpr std::string_view kReadStoredPlace = R"(
  __report("stored", JSON.parse(localStorage.getItem("velka_recording_indicator_pos_v1")));
)";

constexpr std::string_view kCloseIndicator = R"(
  clearInterval(window.__pushing);
  window.__launchers
    .then(({ closeRecordingIndicator }) => closeRecordingIndicator())
    .then(() => __report("closed", true));
)";

constexpr std::string_view kReopenIndicator = R"(
  window.__launchers
    .then(({ showRecordingIndicator }) => showRecordingIndicator())
    .then(() => __report("reopened", true));
)";

// Runs `script` in the page of `label` every half second until it reports under `key`: a page
// still loading has no bridge yet and reports nothing.
std::optional<json> run_until_reported(FixtureApp& app, std::string_view label,
                                       std::string_view script, const std::string& key) {
  const std::string source = fmt::format("{}\n{}", kReportFunction, script);
  for (int attempt = 0; attempt < 60; ++attempt) {
    if (app.app().has_window(std::string(label))) {
      (void)app.backend().evaluate_script(std::string(label), source);
    }
    if (auto value = app.reports().take(key, 1s)) return value;
  }
  return std::nullopt;
}

// Polls `read` until it answers `expected` or 10 s have passed; answers the last value read.
template <typename Read>
std::invoke_result_t<Read&> settle(Read read, const std::invoke_result_t<Read&>& expected) {
  auto value = read();
  for (int i = 0; i < 100 && value != expected; ++i) {
    std::this_thread::sleep_for(100ms);
    value = read();
  }
  return value;
}

class OverlayWindows : public testing::Test {
 protected:
  void SetUp() override {
    data_home_ = fs::temp_directory_path() / fmt::format("velka-overlay-gui-{}", getpid());
    fs::remove_all(data_home_);
    fs::create_directories(data_home_);
  }
  void TearDown() override { fs::remove_all(data_home_); }

  fs::path data_home_;
};

TEST_F(OverlayWindows, TheIndicatorOpensFromTheMainPageShowsItsStateAndKeepsItsPlace) {
  FixtureApp app(data_home_);
  const int code = app.run([](FixtureApp& running) {
    const auto opened = run_until_reported(running, "main", kOpenIndicator, "opened");
    ASSERT_TRUE(opened) << "the main page did not load the launchers";
    ASSERT_TRUE(opened->is_array()) << opened->dump();
    EXPECT_NE(std::ranges::find(*opened, json(kIndicator)), opened->end()) << opened->dump();

    auto& windows = running.app().windows();
    const std::string indicator(kIndicator);
    ASSERT_TRUE(windows.is_visible(indicator).value_or(false));
    // The window keeps exactly the size it asked for: 200 x 44, then 320 x 44.
    const auto logical_size = [&] {
      const auto inner = windows.inner_size(indicator).value();
      const double scale = windows.scale_factor(indicator).value_or(1);
      return std::pair(std::lround(inner.width / scale), std::lround(inner.height / scale));
    };
    EXPECT_EQ(settle(logical_size, std::pair(200L, 44L)), std::pair(200L, 44L));

    // Without a stored place: 24 px from the primary screen's right edge, 56 px from the top.
    const auto primary = windows.primary_monitor();
    ASSERT_TRUE(primary);
    const double scale = primary->scale_factor;
    const framework::PhysicalPosition expected{
        static_cast<std::int32_t>(
            std::lround(std::round(primary->size.width / scale - 224) * scale)),
        static_cast<std::int32_t>(std::lround(56 * scale))};
    EXPECT_EQ(settle([&] { return windows.outer_position(indicator).value(); }, expected),
              expected);

    ASSERT_TRUE(run_until_reported(running, "main", kPushState, "pushing"));
    const auto shown = run_until_reported(running, kIndicator, kReadIndicator, "indicator");
    ASSERT_TRUE(shown) << "the indicator page did not load";
    EXPECT_EQ(*shown, json({{"label", kIndicator},
                            {"page", kIndicator},
                            {"overlay", true},
                            {"time", "12:34"},
                            {"paused", "Paused"},
                            {"title", "GUI check"}}));

    // With a meeting title the page widens its window to 320 logical pixels.
    EXPECT_EQ(settle(logical_size, std::pair(320L, 44L)), std::pair(320L, 44L));

    // The page stores where the user leaves the window; the next indicator opens there.
    ASSERT_TRUE(windows.set_position(indicator, {300, 200}));
    const json place = {{"x", 300}, {"y", 200}};
    const auto stored =
        settle([&] { return run_until_reported(running, kIndicator, kReadStoredPlace, "stored"); },
               std::optional<json>(place));
    EXPECT_EQ(stored, place);

    ASSERT_TRUE(run_until_reported(running, "main", kCloseIndicator, "closed"));
    EXPECT_FALSE(settle([&] { return running.app().has_window(indicator); }, false));

    ASSERT_TRUE(run_until_reported(running, "main", kReopenIndicator, "reopened"));
    const framework::PhysicalPosition stored_place{
        static_cast<std::int32_t>(std::lround(300 * scale)),
        static_cast<std::int32_t>(std::lround(200 * scale))};
    EXPECT_EQ(settle([&] { return windows.outer_position(indicator).value(); }, stored_place),
              stored_place);
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace velka::tests
