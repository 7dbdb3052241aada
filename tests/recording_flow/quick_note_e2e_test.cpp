// The whole recording flow in the real application: the stand-in build under an X display, a
// PulseAudio server of the test's own whose microphone hears a 440 Hz tone, and the hosted-service
// stand-in. Page scripts sign a seeded user in, press "Quick note", and after three seconds press
// Stop in the recording indicator window; the service then holds the take's Ogg Opus file, byte
// for byte the copy the device keeps, with a note and its audio record for that user.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "shell/shell_test_support.h"
#include "velka_standin/standin_service.h"

namespace velka::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr char kEmail[] = "ada@example.com";
constexpr char kPassword[] = "correct-horse";
constexpr char kReportPrefix[] = "[velka-standin] report ";
constexpr char kIndicator[] = "recording-indicator";
constexpr int kToneHz = 440;
constexpr int kPcmRate = 48000;

// Shared by both page scripts: reports (through the upload harness) and waiting for the page.
constexpr std::string_view kScriptHelpers = R"js(
const harness = import("/gui-harness/upload-harness.js");
const report = async (key, value) => (await harness).report(key, value);
const until = async (find, what, timeoutMs = 60000) => {
  for (let waited = 0; waited < timeoutMs; waited += 100) {
    const found = find();
    if (found) return found;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  throw new Error("timed out waiting for " + what);
};
const button = (name) =>
  [...document.querySelectorAll("button")].find(
    (candidate) =>
      candidate.textContent.trim() === name || candidate.getAttribute("aria-label") === name,
  );
const failure = (error) => ({ error: String((error && error.message) || error) });
)js";

// The main window: signs in through the e-mail form, presses "Quick note" and reports once the
// take runs.
constexpr std::string_view kMainScript = R"js(
if (window.__VELKA_BRIDGE__ && !window.__velkaQuickNote) {
  window.__velkaQuickNote = true;
  HELPERS
  const fill = (input, value) => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  };
  (async () => {
    try {
      (await until(() => button("Continue with Email"), "the sign-in page")).click();
      fill(await until(() => document.querySelector('input[type="email"]'), "the form"), EMAIL);
      fill(document.querySelector('input[type="password"]'), PASSWORD);
      (await until(() => button("Sign In"), "Sign In")).click();
      await until(() => document.querySelector('[data-page="NotesListPage"]'), "the notes list");
      (await until(() => button("Quick note"), "Quick note")).click();
      await until(() => button("Recording"), "the running take");
      await report("recording", true);
    } catch (error) {
      await report("recording", failure(error));
    }
  })();
}
)js";

// The recording indicator: presses Stop once it shows three seconds.
constexpr std::string_view kIndicatorScript = R"js(
if (window.__VELKA_BRIDGE__ && document.querySelector(".velka-ind-card") && !window.__velkaStop) {
  window.__velkaStop = true;
  HELPERS
  (async () => {
    try {
      const time = () => document.querySelector(".velka-ind-time")?.textContent;
      await until(() => time() === "00:03", "three seconds in the indicator");
      button("Stop recording").click();
      await report("stopped", time());
    } catch (error) {
      await report("stopped", failure(error));
    }
  })();
}
)js";

std::string replaced(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [placeholder, value] : values) {
    for (auto at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder)) {
      text.replace(at, placeholder.size(), value);
    }
  }
  return text;
}

fs::path write_script(const fs::path& folder, const std::string& name, std::string_view script) {
  const fs::path path = folder / name;
  std::ofstream(path) << replaced(std::string(script), {{"HELPERS", std::string(kScriptHelpers)},
                                                        {"EMAIL", json(kEmail).dump()},
                                                        {"PASSWORD", json(kPassword).dump()}});
  return path;
}

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The standard output of a shell command (its arguments are paths of this test's own).
std::string command_output(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  std::array<char, 65536> chunk{};
  for (std::size_t read; (read = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;) {
    output.append(chunk.data(), read);
  }
  ::pclose(pipe);
  return output;
}

// The reports of the page scripts, by key, read from the application's output.
std::expected<json, std::string> next_report(ChildProcess& app) {
  const auto line = app.line_after(kReportPrefix, 120s);
  if (!line)
    return std::unexpected("no report from the pages; the app wrote:\n" + app.transcript());
  return json::parse(*line);
}

// Polls the stand-in's control for `path` until `done` accepts the answer, reading the
// application's output meanwhile so that it never blocks on a full pipe.
json wait_for_control(const StandinService& standin, ChildProcess& app, const std::string& path,
                      const std::function<bool(const json&)>& done) {
  json answer;
  for (int i = 0; i < 600; ++i) {
    if (const auto body = standin.control_get(path)) {
      answer = json::parse(*body);
      if (done(answer)) return answer;
    }
    (void)app.next_line(100ms);
  }
  return answer;
}

// The dominant frequency of mono 16-bit PCM, from its zero crossings.
double crossing_frequency(const std::string& pcm, int rate) {
  const auto* samples = reinterpret_cast<const std::int16_t*>(pcm.data());
  const std::size_t count = pcm.size() / 2;
  std::size_t crossings = 0;
  for (std::size_t i = 1; i < count; ++i) {
    if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
  }
  return count == 0 ? 0 : crossings / 2.0 * rate / static_cast<double>(count);
}

double rms(const std::string& pcm) {
  const auto* samples = reinterpret_cast<const std::int16_t*>(pcm.data());
  const std::size_t count = pcm.size() / 2;
  double sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return count == 0 ? 0 : std::sqrt(sum / static_cast<double>(count));
}

TEST(RecordingFlow, AQuickNoteOfAToneBecomesANoteWithTheKeptCopyStoredAtTheService) {
  const auto address = standin_address(VELKA_STANDIN_EXECUTABLE);
  ASSERT_TRUE(address) << address.error();
  auto standin =
      StandinService::start(VELKA_SOURCE_DIR, *address, {fmt::format("{}:{}", kEmail, kPassword)});
  ASSERT_TRUE(standin) << standin.error();
  TempHome home;

  // The tone plays into the test microphone from before the take starts until it ends.
  auto tone = ChildProcess::start(
      {"/usr/bin/ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
       fmt::format("sine=frequency={}:sample_rate={}:duration=120", kToneHz, kPcmRate), "-ac", "1",
       "-f", "pulse", "-device", "mic", "velka-e2e-tone"},
      home.path());
  ASSERT_TRUE(tone) << tone.error();

  const auto main_script = write_script(home.path(), "quick-note.js", kMainScript);
  const auto stop_script = write_script(home.path(), "stop.js", kIndicatorScript);
  auto app = ChildProcess::start({VELKA_STANDIN_EXECUTABLE, "--page-script", main_script.string(),
                                  "--window-script", kIndicator, stop_script.string()},
                                 home.path());
  ASSERT_TRUE(app) << app.error();

  std::map<std::string, json> reports;
  while (reports.size() < 2) {
    const auto report = next_report(*app);
    ASSERT_TRUE(report) << report.error();
    reports[report->at("key").get<std::string>()] = report->at("value");
  }
  ASSERT_EQ(reports["recording"], json(true)) << reports["recording"].dump();
  ASSERT_EQ(reports["stopped"], json("00:03")) << reports["stopped"].dump();

  const auto notes = wait_for_control(*standin, *app, "/rows/notes",
                                      [](const json& rows) { return rows.size() == 1; });
  ASSERT_EQ(notes.size(), 1u) << notes.dump() << "\nthe app wrote:\n" << app->transcript();
  const auto users = json::parse(standin->control_get("/rows/auth.users").value());
  ASSERT_EQ(users.size(), 1u);
  const std::string user_id = users[0].at("id");
  const auto audio_files = json::parse(standin->control_get("/rows/audio_files").value());
  ASSERT_EQ(audio_files.size(), 1u) << audio_files.dump();
  const auto& note = notes[0];
  const auto& audio = audio_files[0];
  EXPECT_EQ(note.at("user_id"), user_id);
  EXPECT_EQ(note.at("audio_file_id"), audio.at("id"));
  EXPECT_EQ(note.at("created_via"), "desktop");
  EXPECT_EQ(audio.at("user_id"), user_id);
  EXPECT_EQ(audio.at("source"), "mic");
  EXPECT_EQ(audio.at("mime_type"), "audio/ogg");

  const auto objects = json::parse(standin->control_get("/objects?bucket=audio").value());
  ASSERT_EQ(objects.size(), 1u) << objects.dump();
  const std::string object_name = objects[0].at("name");
  EXPECT_EQ(object_name, audio.at("storage_path"));
  EXPECT_TRUE(object_name.starts_with(user_id + "/") && object_name.ends_with("/recording.ogg"))
      << object_name;
  const auto stored = standin->control_get("/objects/audio/" + object_name);
  ASSERT_TRUE(stored) << stored.error();

  // The storage mode keeps the device's copy: the take's Ogg file, the WAV gone at compression.
  const fs::path recordings = home.path() / "data/com.quillmoor.velka/recordings";
  std::vector<fs::path> takes;
  for (const auto& entry : fs::directory_iterator(recordings)) {
    if (entry.path().filename().string().starts_with("velka_recording_")) {
      takes.push_back(entry.path());
    }
  }
  ASSERT_EQ(takes.size(), 1u) << "the recordings folder holds " << takes.size() << " takes";
  const fs::path kept = takes[0];
  EXPECT_EQ(kept.extension(), ".ogg");
  EXPECT_TRUE(*stored == read_bytes(kept)) << "the stored object differs from the kept copy";

  const auto probe = json::parse(command_output(fmt::format(
      "ffprobe -v error -show_entries format=format_name,duration:stream=codec_name,sample_rate "
      "-of json '{}'",
      kept.string())));
  EXPECT_EQ(probe.at("format").at("format_name"), "ogg");
  EXPECT_EQ(probe.at("streams").at(0).at("codec_name"), "opus");
  const double duration = std::stod(probe.at("format").at("duration").get<std::string>());
  EXPECT_GT(duration, 2.8);
  EXPECT_LT(duration, 4.5);

  // What was recorded is the tone: one second from the middle of the take, decoded.
  const std::string pcm = command_output(fmt::format(
      "ffmpeg -v error -ss 1 -t 1 -i '{}' -f s16le -ac 1 -ar {} -", kept.string(), kPcmRate));
  ASSERT_GE(pcm.size(), static_cast<std::size_t>(kPcmRate));
  EXPECT_GT(rms(pcm), 500) << "the take is silent";
  EXPECT_NEAR(crossing_frequency(pcm, kPcmRate), kToneHz, 15);
}

}  // namespace
}  // namespace velka::test
