/*
 * Runs the whole application on the headless backend and checks the tray, the close rules and
 * quitting. A test chooses tray items, requests closes or invokes commands, and then reads the
 * backend's records of windows, trays and delivered events. Window and tray actions pass through
 * the application's loop, so a test calls settle() before it checks their results. The tray state
 * and the quit flag live in the application and are reached through try_state.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <variant>

#include "lib/quit_flag.h"
#include "lib/tray.h"
#include "shell/shell_test_support.h"

namespace velka::lib {
namespace {

using framework::RecordedMenuEntry;
using framework::headless::DeliveredEvent;

// Turns either kind of answer into one string, with errors wrapped in a marker, so that an
// unexpected error shows up in a failed comparison.
std::string answer_text(const framework::CommandResponse& response) {
  if (const auto* json = std::get_if<framework::JsonAnswer>(&response)) return json->text;
  return "<error: " + std::get<framework::ErrorAnswer>(response).json + ">";
}

class ShellTest : public ::testing::Test {
 protected:
  // Index 1 is the quick-note entry, whose text is the visible sign of the recording state.
  std::string quick_text() {
    const auto tray = velka_.backend().trays().get(std::string(kTrayId));
    return tray ? tray->menu.at(1).text : "<no tray>";
  }
  // Waits until the loop ran everything queued so far.
  void settle() {
    // The task captures the promise by reference, which holds because this function waits for it
    // before returning. Calling it on the loop's own thread would wait forever.
    std::promise<void> done;
    velka_.backend().post([&] { done.set_value(); });
    done.get_future().wait();
  }
  std::vector<DeliveredEvent> tray_events() {
    std::vector<DeliveredEvent> events;
    for (auto& event : velka_.backend().delivered_events()) {
      // Keeps only the tray's events, so others the application sends at start or on window
      // changes cannot upset the counts.
      if (event.name.starts_with("velka:tray:")) events.push_back(event);
    }
    return events;
  }

  // Must stay before velka_: the folders have to be set before the application starts and removed
  // only after it is gone.
  test::TempHome home_;
  test::RunningVelka velka_;
};

TEST_F(ShellTest, TheTrayShowsItsMenuInOrder) {
  const auto tray = velka_.backend().trays().get(std::string(kTrayId));
  ASSERT_TRUE(tray);
  EXPECT_EQ(tray->icon_width, 88u);
  EXPECT_EQ(tray->icon_height, 88u);
  const std::vector<RecordedMenuEntry> menu{{"tray_open", "Open Velka", false},
                                            {"tray_quick", "Start Quick Note", false},
                                            {"tray_settings", "Settings\u2026", false},
                                            {"", "", true},
                                            {"tray_quit", "Quit Velka", false}};
  EXPECT_EQ(tray->menu, menu);
}

TEST_F(ShellTest, SetTrayRecordingFollowsThePagesAndRejectsBadArguments) {
  auto& runner = velka_.runner();
  EXPECT_EQ(answer_text(runner.invoke("set_tray_recording", {{"active", true}})), "null");
  EXPECT_EQ(quick_text(), "Stop Note");
  // Repeating the same value is accepted and leaves the text as it was, so a page may send its
  // state again.
  EXPECT_EQ(answer_text(runner.invoke("set_tray_recording", {{"active", true}})), "null");
  EXPECT_EQ(quick_text(), "Stop Note");
  EXPECT_THAT(answer_text(runner.invoke("set_tray_recording", {{"active", "yes"}})),
              testing::HasSubstr("invalid type"));
  EXPECT_THAT(answer_text(runner.invoke("set_tray_recording", nlohmann::json::object())),
              testing::HasSubstr("missing required key active"));
  // Neither rejected call changed anything: the string "yes" is not read as true, and a missing
  // key does not mean false.
  EXPECT_EQ(quick_text(), "Stop Note");
  EXPECT_TRUE(velka_.app().try_state<TrayState>()->recording.load());
  EXPECT_EQ(answer_text(runner.invoke("set_tray_recording", {{"active", false}})), "null");
  EXPECT_EQ(quick_text(), "Start Quick Note");
}

TEST_F(ShellTest, QuickNoteBringsTheWindowForwardThenSendsOneEvent) {
  auto& backend = velka_.backend();
  ASSERT_TRUE(backend.minimize("main"));
  ASSERT_TRUE(backend.hide("main"));
  std::optional<framework::headless::WindowRecord> main_when_sent;
  // Copies the window's state at the moment the event is delivered. Checking it only at the end
  // could not show that the window came forward before the event was sent.
  backend.on_deliver([&](const DeliveredEvent& event) {
    if (event.name.starts_with("velka:tray:")) main_when_sent = backend.window("main");
  });
  ASSERT_TRUE(backend.choose_tray_item(std::string(kTrayId), "tray_quick"));
  settle();
  const auto events = tray_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "velka:tray:quick-note");
  EXPECT_EQ(events[0].payload_json, "null");
  // No target is set, so the event is not addressed to one window.
  EXPECT_FALSE(events[0].target);
  ASSERT_TRUE(main_when_sent);
  EXPECT_TRUE(main_when_sent->visible);
  EXPECT_FALSE(main_when_sent->minimized);
  EXPECT_TRUE(main_when_sent->focused);
}

TEST_F(ShellTest, QuickNoteWhileRecordingAsksToStopAndSettingsAsksForSettings) {
  velka_.runner().invoke("set_tray_recording", {{"active", true}});
  auto& backend = velka_.backend();
  backend.choose_tray_item(std::string(kTrayId), "tray_quick");
  backend.choose_tray_item(std::string(kTrayId), "tray_settings");
  backend.choose_tray_item(std::string(kTrayId), "tray_open");
  settle();
  const auto events = tray_events();
  // Three choices give two events, because opening only shows the window.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "velka:tray:stop-note");
  EXPECT_EQ(events[1].name, "velka:tray:settings");
}

TEST_F(ShellTest, ClosingTheMainWindowHidesIt) {
  auto& backend = velka_.backend();
  backend.request_close("main");
  settle();
  const auto main = backend.window("main");
  ASSERT_TRUE(main) << "the window still exists";
  EXPECT_FALSE(main->visible);
  // A second request on the window that is already hidden must not destroy it either.
  backend.request_close("main");
  settle();
  EXPECT_TRUE(backend.window("main"));

  backend.choose_tray_item(std::string(kTrayId), "tray_open");
  settle();
  EXPECT_TRUE(backend.window("main")->visible);
}

TEST_F(ShellTest, TheAssistantBarOnlyHidesAndOverlaysReallyClose) {
  auto& backend = velka_.backend();
  framework::WindowConfig bar;
  bar.label = "brimwatch";
  bar.width = 640;
  bar.height = 300;
  ASSERT_TRUE(backend.create_window(bar));
  framework::WindowConfig toast;
  toast.label = "meeting-toast-abc";
  ASSERT_TRUE(backend.create_window(toast));

  backend.request_close("brimwatch");
  backend.request_close("meeting-toast-abc");
  settle();
  const auto closed_bar = backend.window("brimwatch");
  ASSERT_TRUE(closed_bar);
  EXPECT_FALSE(closed_bar->visible);
  // Closing also shrinks the bar from 300 to 84 high and leaves its width alone, so it is back at
  // its small size when next shown.
  EXPECT_EQ(closed_bar->size, (framework::LogicalSize{640, 84}));
  EXPECT_FALSE(backend.window("meeting-toast-abc"));
}

TEST_F(ShellTest, QuitSetsTheFlagAndEndsWithCodeZero) {
  auto& backend = velka_.backend();
  ASSERT_TRUE(backend.choose_tray_item(std::string(kTrayId), "tray_quit"));
  // Waits for the loop to end by itself, so settle() is not needed here and could not be relied on
  // after the exit.
  EXPECT_EQ(velka_.runner().wait_for_exit(), 0);
  EXPECT_TRUE(velka_.app().try_state<QuitFlag>()->quitting.load());
  EXPECT_TRUE(tray_events().empty());
  EXPECT_TRUE(backend.window("main")->visible) << "quitting does not show the window";
}

TEST_F(ShellTest, OnceQuittingTheMainWindowReallyCloses) {
  // Sets the flag directly instead of choosing the Quit item, since that would end the loop that
  // must still handle the close.
  velka_.app().try_state<QuitFlag>()->quitting.store(true);
  velka_.backend().request_close("main");
  settle();
  EXPECT_FALSE(velka_.backend().window("main"));
}

}  // namespace
}  // namespace velka::lib
