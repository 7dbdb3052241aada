// Takes that start and stop without the main window's buttons, in the real application: the
// stand-in build under an X display, a PulseAudio server of the test's own and the hosted-service
// stand-in. A recording client named like a meeting application takes the microphone: with the
// user's switches for an automatic start and an immediate stop on, the real meeting detector's
// announcements start the take and, when the client exits, stop it. And through a tray host on a
// private session bus, "Start Quick Note" in the tray menu starts a take that "Stop Note" stops.
// Either take becomes a note at the service.
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "platform_detection/renamed_recorder.h"
#include "recording_flow/fake_tray_host.h"
#include "shell/shell_test_support.h"
#include "velka_standin/page_run.h"
#include "velka_standin/standin_service.h"

namespace velka::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The main window: signs in, then reports the take that starts and its stop.
constexpr std::string_view kMainScript = R"js(
if (window.__VELKA_BRIDGE__ && !window.__velkaMeeting) {
  window.__velkaMeeting = true;
  (async () => {
    const { report, until, button, failure, signInThroughForm } =
      await import("/gui-harness/upload-harness.js");
    let step = "signed-in";
    try {
      await signInThroughForm(EMAIL, PASSWORD);
      await report(step, true);
      step = "recording";
      await until(() => button("Recording"), "the take");
      await report(step, true);
      step = "stopped";
      await until(() => button("Quick note"), "the stop");
      await report(step, true);
    } catch (error) {
      await report(step, failure(error));
    }
  })();
}
)js";

// The next report of the page scripts, as {key, value}.
std::expected<json, std::string> next_report(ChildProcess& app) {
  const auto line = app.line_after(kReportPrefix, 120s);
  if (!line) return std::unexpected("no report from the page; the app wrote:\n" + app.transcript());
  return json::parse(*line);
}

// Waits for the report `key` and answers its value.
json report_of(ChildProcess& app, const std::string& key) {
  for (;;) {
    const auto report = next_report(app);
    if (!report) return json{{"error", report.error()}};
    if (report->at("key") == key) return report->at("value");
  }
}

// Reads the application's output for `duration`, so that it never blocks on a full pipe.
void drain(ChildProcess& app, std::chrono::milliseconds duration) {
  for (auto end = std::chrono::steady_clock::now() + duration;
       std::chrono::steady_clock::now() < end;) {
    (void)app.next_line(100ms);
  }
}

// The stand-in with the seeded user, whose settings row has the boolean columns `switched_on` set
// (no row without any), and the application signed in through the page script.
class SignedInApp {
 public:
  void start(const std::vector<std::string>& switched_on) {
    const auto address = standin_address(VELKA_STANDIN_EXECUTABLE);
    ASSERT_TRUE(address) << address.error();
    auto standin = StandinService::start(VELKA_SOURCE_DIR, *address, {kSeededUser});
    ASSERT_TRUE(standin) << standin.error();
    standin_.emplace(std::move(*standin));
    if (!switched_on.empty()) {
      const std::vector<std::string> on(switched_on.size(), "true");
      const auto written = standin_->control_send(
          "POST", "/sql",
          json{{"sql", fmt::format("INSERT INTO user_settings (user_id, {}) SELECT id, {} FROM "
                                   "auth.users WHERE email = $1",
                                   fmt::join(switched_on, ", "), fmt::join(on, ", "))},
               {"values", {kSeededEmail}}}
              .dump());
      ASSERT_TRUE(written) << written.error();
    }
    const fs::path script = home_.path() / "page.js";
    std::string text(kMainScript);
    for (const auto& [placeholder, value] : std::map<std::string, std::string>{
             {"EMAIL", json(kSeededEmail).dump()}, {"PASSWORD", json(kSeededPassword).dump()}}) {
      text.replace(text.find(placeholder), placeholder.size(), value);
    }
    std::ofstream(script) << text;
    auto app = ChildProcess::start({VELKA_STANDIN_EXECUTABLE, "--page-script", script.string()},
                                   home_.path());
    ASSERT_TRUE(app) << app.error();
    app_.emplace(std::move(*app));
    expect_report("signed-in");
  }

  // Waits for the page's report `key` and fails unless it is a success.
  void expect_report(const std::string& key) {
    const json value = report_of(*app_, key);
    ASSERT_EQ(value, json(true)) << key << ": " << value.dump() << "\nthe app wrote:\n"
                                 << app_->transcript();
  }

  // Waits for the one note of the take and checks it holds the take's audio.
  void expect_one_note() {
    json notes;
    for (int i = 0; i < 600 && notes.size() != 1; ++i) {
      if (const auto body = standin_->control_get("/rows/notes")) notes = json::parse(*body);
      (void)app_->next_line(100ms);
    }
    ASSERT_EQ(notes.size(), 1u) << notes.dump() << "\nthe app wrote:\n" << app_->transcript();
    const auto users = json::parse(standin_->control_get("/rows/auth.users").value());
    EXPECT_EQ(notes[0].at("user_id"), users.at(0).at("id"));
    EXPECT_EQ(notes[0].at("created_via"), "desktop");
    const auto audio_files = json::parse(standin_->control_get("/rows/audio_files").value());
    ASSERT_EQ(audio_files.size(), 1u) << audio_files.dump();
    EXPECT_EQ(audio_files[0].at("source"), "mic");
    EXPECT_EQ(notes[0].at("audio_file_id"), audio_files[0].at("id"));
  }

  ChildProcess& app() { return *app_; }

 private:
  TempHome home_;
  std::optional<StandinService> standin_;
  std::optional<ChildProcess> app_;
};

TEST(MeetingAutoRecord, ADetectedMeetingIsRecordedFromItsStartToItsEndAndBecomesANote) {
  SignedInApp run;
  run.start({"auto_record_on_meeting_start", "auto_stop_immediately_on_meeting_end"});
  if (HasFatalFailure()) return;
  // The detector primes on a free microphone within its first two polls (two seconds apart).
  drain(run.app(), 5s);

  auto meeting = velka::testing::RenamedRecorder::start("zoom");
  ASSERT_TRUE(meeting) << meeting.error();
  run.expect_report("recording");
  if (HasFatalFailure()) return;
  drain(run.app(), 3s);
  meeting->reset();
  run.expect_report("stopped");
  if (HasFatalFailure()) return;
  run.expect_one_note();
}

TEST(TrayMenu, StopNoteStopsATakeStartedFromStartQuickNote) {
  auto tray = FakeTrayHost::start();
  ASSERT_TRUE(tray) << tray.error();
  SignedInApp run;
  run.start({});
  if (HasFatalFailure()) return;
  // The page's tray listener registers just after the notes list shows; a choice before it would
  // go unheard, as it would for a user who picks the entry while the page loads.
  drain(run.app(), 3s);

  const auto started = (*tray)->choose("Start Quick Note", 30s);
  ASSERT_TRUE(started) << started.error();
  run.expect_report("recording");
  if (HasFatalFailure()) return;
  drain(run.app(), 3s);
  const auto stopped = (*tray)->choose("Stop Note", 30s);
  ASSERT_TRUE(stopped) << stopped.error();
  run.expect_report("stopped");
  if (HasFatalFailure()) return;
  run.expect_one_note();
}

}  // namespace
}  // namespace velka::test
