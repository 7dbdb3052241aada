// A take that runs when the user quits from the tray, in the real application: the stand-in build
// under an X display, a PulseAudio server of the test's own whose microphone hears a tone, the
// hosted-service stand-in and a tray host on a private session bus. The first run signs in and
// starts "Quick note"; the tray's "Quit Velka" ends the application with the take running. The
// second run, on the same data folder, offers the take under "Pending Uploads" without anything
// more than its start; "Upload now" makes it one note whose stored object is the take's Ogg file.
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

#include "recording_flow/fake_tray_host.h"
#include "shell/shell_test_support.h"
#include "velka_standin/page_run.h"
#include "velka_standin/standin_service.h"

namespace velka::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kPcmRate = 48000;

// The first run: signs in, starts a take and reports once it has run two seconds.
constexpr std::string_view kRecordScript = R"js(
if (window.__VELKA_BRIDGE__ && !window.__velkaTake) {
  window.__velkaTake = true;
  (async () => {
    const { report, until, button, failure, signInThroughForm } =
      await import("/gui-harness/upload-harness.js");
    try {
      await signInThroughForm(EMAIL, PASSWORD);
      (await until(() => button("Quick note"), "Quick note")).click();
      const elapsed = () => document.querySelector('[data-testid="overlay-elapsed"]')?.textContent;
      await until(() => elapsed() === "00:02", "two seconds of the take");
      await report("recording", true);
    } catch (error) {
      await report("recording", failure(error));
    }
  })();
}
)js";

// The second run: reports the pending row the list offers, then uploads it from there.
constexpr std::string_view kUploadScript = R"js(
if (window.__VELKA_BRIDGE__ && !window.__velkaOffered) {
  window.__velkaOffered = true;
  (async () => {
    const { report, until, button, failure, signInThroughForm } =
      await import("/gui-harness/upload-harness.js");
    const pendingRow = () => document.querySelector('[data-testid="pending-upload-row"]');
    let step = "offered";
    try {
      const page = await until(
        () => document.querySelector('[data-page="NotesListPage"]') || button("Continue with Email"),
        "the notes list or the sign-in page",
      );
      if (page instanceof HTMLButtonElement) await signInThroughForm(EMAIL, PASSWORD);
      await until(pendingRow, "the pending row");
      await report(step, pendingRow().textContent);
      step = "uploaded";
      (await until(() => button("Upload now"), "Upload now")).click();
      await until(() => !pendingRow(), "the row to go");
      await report(step, true);
    } catch (error) {
      await report(step, failure(error));
    }
  })();
}
)js";

fs::path write_script(const fs::path& folder, const std::string& name, std::string_view script) {
  std::string text(script);
  for (const auto& [placeholder, value] : std::map<std::string, std::string>{
           {"EMAIL", json(kSeededEmail).dump()}, {"PASSWORD", json(kSeededPassword).dump()}}) {
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder)) {
      text.replace(at, placeholder.size(), value);
    }
  }
  const fs::path path = folder / name;
  std::ofstream(path) << text;
  return path;
}

// The page's report `key`, reading past the others.
json report_of(ChildProcess& app, const std::string& key) {
  for (;;) {
    const auto line = app.line_after(kReportPrefix, 120s);
    if (!line) return json{{"error", "no report from the page"}};
    const json report = json::parse(*line);
    if (report.at("key") == key) return report.at("value");
  }
}

// The take files in the recordings folder, by name.
std::vector<std::string> take_files(const fs::path& recordings) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(recordings)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("velka_recording_")) names.push_back(name);
  }
  std::ranges::sort(names);
  return names;
}

std::string read_bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(QuitDuringATake, TheTakeIsOfferedAfterTheRestartAndUploadsAsOneNote) {
  auto tray = FakeTrayHost::start();
  ASSERT_TRUE(tray) << tray.error();
  auto standin =
      StandinService::start_for(VELKA_STANDIN_EXECUTABLE, VELKA_SOURCE_DIR, {kSeededUser});
  ASSERT_TRUE(standin) << standin.error();
  TempHome home;
  const fs::path recordings = home.path() / "data/com.quillmoor.velka/recordings";
  auto tone = ChildProcess::start(
      {"/usr/bin/ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
       fmt::format("sine=frequency=440:sample_rate={}:duration=120", kPcmRate), "-ac", "1", "-f",
       "pulse", "-device", "mic", "velka-e2e-tone"},
      home.path());
  ASSERT_TRUE(tone) << tone.error();

  {
    const auto script = write_script(home.path(), "record.js", kRecordScript);
    auto app = ChildProcess::start({VELKA_STANDIN_EXECUTABLE, "--page-script", script.string()},
                                   home.path());
    ASSERT_TRUE(app) << app.error();
    const json recording = report_of(*app, "recording");
    ASSERT_EQ(recording, json(true)) << recording.dump() << "\nthe app wrote:\n"
                                     << app->transcript();

    const auto quit = (*tray)->choose("Quit Velka", 30s);
    ASSERT_TRUE(quit) << quit.error();
    const auto status = app->wait_for_exit(30s);
    ASSERT_TRUE(status) << "the app did not quit; it wrote:\n" << app->transcript();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_NE(app->transcript().find("[Recording] Take finished before exit: "), std::string::npos)
        << app->transcript();
  }
  const auto after_quit = take_files(recordings);
  ASSERT_EQ(after_quit.size(), 1u) << fmt::format("{}", fmt::join(after_quit, ", "));
  EXPECT_TRUE(after_quit[0].ends_with(".wav")) << after_quit[0];
  ASSERT_EQ(standin->control_get("/rows/notes").value(), "[]");

  const auto script = write_script(home.path(), "upload.js", kUploadScript);
  auto app = ChildProcess::start({VELKA_STANDIN_EXECUTABLE, "--page-script", script.string()},
                                 home.path());
  ASSERT_TRUE(app) << app.error();
  const json offered = report_of(*app, "offered");
  ASSERT_TRUE(offered.is_string()) << offered.dump() << "\nthe app wrote:\n" << app->transcript();
  EXPECT_NE(offered.get<std::string>().find("Recording — click to upload"), std::string::npos)
      << offered.dump();
  const json uploaded = report_of(*app, "uploaded");
  ASSERT_EQ(uploaded, json(true)) << uploaded.dump() << "\nthe app wrote:\n" << app->transcript();

  const auto notes = json::parse(standin->control_get("/rows/notes").value());
  ASSERT_EQ(notes.size(), 1u) << notes.dump();
  const auto users = json::parse(standin->control_get("/rows/auth.users").value());
  EXPECT_EQ(notes[0].at("user_id"), users.at(0).at("id"));
  const auto audio_files = json::parse(standin->control_get("/rows/audio_files").value());
  ASSERT_EQ(audio_files.size(), 1u) << audio_files.dump();
  EXPECT_EQ(notes[0].at("audio_file_id"), audio_files[0].at("id"));
  EXPECT_EQ(audio_files[0].at("source"), "mic");
  const auto objects = json::parse(standin->control_get("/objects?bucket=audio").value());
  ASSERT_EQ(objects.size(), 1u) << objects.dump();

  // The storage mode keeps the device's copy: the take's Ogg file, byte for byte the object.
  const auto kept = take_files(recordings);
  ASSERT_EQ(kept.size(), 1u) << fmt::format("{}", fmt::join(kept, ", "));
  EXPECT_EQ(fs::path(kept[0]).stem(), fs::path(after_quit[0]).stem());
  EXPECT_EQ(fs::path(kept[0]).extension(), ".ogg");
  const auto stored = standin->control_get("/objects/audio/" +
                                           audio_files[0].at("storage_path").get<std::string>());
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_TRUE(*stored == read_bytes(recordings / kept[0]))
      << "the stored object differs from the take";
}

}  // namespace
}  // namespace velka::test
