// The whole recording flow in the real application: the stand-in build under an X display, a
// PulseAudio server of the test's own whose microphone hears a 440 Hz tone, and the hosted-service
// stand-in. Page scripts sign a seeded user in, press "Quick note", mark a highlight in the
// recording overlay and press its Stop after three seconds, while the recording indicator window
// shows the take; the service then holds the take's Ogg Opus file, byte for byte the copy the
// device keeps, with a note, its audio record and the highlight's marker row for that user, and the
// indicator window is gone. Then the page imports a short MP3 made by the test (the open dialog
// answers its path): it becomes a second note holding an Ogg Opus conversion, the user's file
// stays as it was and the converted copy goes.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

#include "shell/shell_test_support.h"
#include "velka_standin/page_run.h"
#include "velka_standin/standin_service.h"

namespace velka::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr char kIndicator[] = "recording-indicator";
constexpr int kToneHz = 440;
constexpr int kImportToneHz = 660;
constexpr int kPcmRate = 48000;

// Opens both page scripts' async body: the page-script harness's reports, waits and form helpers.
constexpr std::string_view kScriptHelpers = R"js(
const { report, until, button, failure, signInThroughForm } =
  await import("/gui-harness/upload-harness.js");
)js";

// The main window: signs in through the e-mail form, presses "Quick note" and reports once the
// take runs; marks a highlight at one second, presses the overlay's Stop at three and reports the
// time once the indicator window is gone; then presses "Import" and reports once the import is
// queued.
constexpr std::string_view kMainScript = R"js(
if (window.__VELKA_BRIDGE__ && !window.__velkaQuickNote) {
  window.__velkaQuickNote = true;
  const elapsed = () => document.querySelector('[data-testid="overlay-elapsed"]')?.textContent;
  const windows = () =>
    window.__VELKA_BRIDGE__.invoke("plugin:window|get_all_windows", { label: "main" });
  (async () => {
    HELPERS
    try {
      await signInThroughForm(EMAIL, PASSWORD);
      (await until(() => button("Quick note"), "Quick note")).click();
      await until(() => button("Recording"), "the running take");
      await report("recording", true);
    } catch (error) {
      return await report("recording", failure(error));
    }
    try {
      await until(() => elapsed() === "00:01", "one second in the overlay");
      button("Highlight").click();
      await until(() => document.querySelector('[data-testid="marker-chip"]'), "the highlight");
      await until(() => elapsed() === "00:03", "three seconds in the overlay");
      const stoppedAt = elapsed();
      button("Stop").click();
      await until(() => button("Quick note"), "the stopped take");
      let open = ["recording-indicator"];
      await until(() => {
        windows().then((labels) => (open = labels));
        return !open.includes("recording-indicator");
      }, "the indicator to close");
      await report("stopped", stoppedAt);
    } catch (error) {
      return await report("stopped", failure(error));
    }
    try {
      (await until(() => button("Import audio"), "Import")).click();
      await until(() => document.body.textContent.includes("Importing audio…"), "the import");
      await report("imported", true);
    } catch (error) {
      await report("imported", failure(error));
    }
  })();
}
)js";

// The recording indicator: reports the time it shows once the take has run a second.
constexpr std::string_view kIndicatorScript = R"js(
if (window.__VELKA_BRIDGE__ && document.querySelector(".velka-ind-card") && !window.__velkaSeen) {
  window.__velkaSeen = true;
  (async () => {
    HELPERS
    try {
      const time = () => document.querySelector(".velka-ind-time")?.textContent;
      await until(() => time() && time() !== "00:00", "a running time in the indicator");
      await report("indicated", time());
    } catch (error) {
      await report("indicated", failure(error));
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
  std::ofstream(path) << replaced(std::string(script),
                                  {{"HELPERS", std::string(kScriptHelpers)},
                                   {"EMAIL", json(kSeededEmail).dump()},
                                   {"PASSWORD", json(kSeededPassword).dump()}});
  return path;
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

// ffprobe's description of an audio file: its format and its streams' codec and rate.
json probe_audio(const fs::path& file) {
  return json::parse(command_output(fmt::format(
      "ffprobe -v error -show_entries format=format_name,duration:stream=codec_name,sample_rate "
      "-of json '{}'",
      file.string())));
}

// One second of `file` from `from_seconds` on, decoded to mono 16-bit PCM at kPcmRate.
std::string decoded_second(const fs::path& file, double from_seconds) {
  return command_output(fmt::format("ffmpeg -v error -ss {} -t 1 -i '{}' -f s16le -ac 1 -ar {} -",
                                    from_seconds, file.string(), kPcmRate));
}

double rms(const std::string& pcm) {
  const auto* samples = reinterpret_cast<const std::int16_t*>(pcm.data());
  const std::size_t count = pcm.size() / 2;
  double sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return count == 0 ? 0 : std::sqrt(sum / static_cast<double>(count));
}

TEST(RecordingFlow, AQuickNoteOfAToneWithAHighlightAndAnImportedMp3BecomeNotesStoredAtTheService) {
  auto standin =
      StandinService::start_for(VELKA_STANDIN_EXECUTABLE, VELKA_SOURCE_DIR, {kSeededUser});
  ASSERT_TRUE(standin) << standin.error();
  TempHome home;

  // The tone plays into the test microphone from before the take starts until it ends.
  auto tone = ChildProcess::start(
      {"/usr/bin/ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-f", "lavfi", "-i",
       fmt::format("sine=frequency={}:sample_rate={}:duration=120", kToneHz, kPcmRate), "-ac", "1",
       "-f", "pulse", "-device", "mic", "velka-e2e-tone"},
      home.path());
  ASSERT_TRUE(tone) << tone.error();

  // The file to import: two seconds of a 660 Hz tone as MP3, in the user's music folder.
  const fs::path music = home.path() / "Music";
  fs::create_directories(music);
  const fs::path mp3 = music / "interview.mp3";
  command_output(fmt::format(
      "ffmpeg -nostdin -v error -f lavfi -i sine=frequency={}:sample_rate=44100:duration=2 "
      "-ac 1 -c:a libmp3lame -b:a 64k '{}'",
      kImportToneHz, mp3.string()));
  const std::string mp3_bytes = read_bytes(mp3);
  ASSERT_GT(mp3_bytes.size(), 1000u) << "ffmpeg made no MP3";
  const auto mp3_written = fs::last_write_time(mp3);

  const auto main_script = write_script(home.path(), "quick-note.js", kMainScript);
  const auto indicator_script = write_script(home.path(), "indicator.js", kIndicatorScript);
  auto app = ChildProcess::start(
      {VELKA_STANDIN_EXECUTABLE, "--page-script", main_script.string(), "--window-script",
       kIndicator, indicator_script.string(), "--open-dialog-answer", mp3.string()},
      home.path());
  ASSERT_TRUE(app) << app.error();

  std::map<std::string, json> reports;
  while (reports.size() < 4) {
    const auto report = next_report(*app);
    ASSERT_TRUE(report) << report.error();
    reports[report->at("key").get<std::string>()] = report->at("value");
  }
  ASSERT_EQ(reports["recording"], json(true)) << reports["recording"].dump();
  ASSERT_TRUE(reports["indicated"].is_string()) << reports["indicated"].dump();
  EXPECT_NE(reports["indicated"], json("00:00"));
  ASSERT_EQ(reports["stopped"], json("00:03")) << reports["stopped"].dump();
  ASSERT_EQ(reports["imported"], json(true)) << reports["imported"].dump();

  const auto notes = wait_for_control(*standin, *app, "/rows/notes",
                                      [](const json& rows) { return rows.size() == 2; });
  ASSERT_EQ(notes.size(), 2u) << notes.dump() << "\nthe app wrote:\n" << app->transcript();
  const auto users = json::parse(standin->control_get("/rows/auth.users").value());
  ASSERT_EQ(users.size(), 1u);
  const std::string user_id = users[0].at("id");
  const auto audio_files = json::parse(standin->control_get("/rows/audio_files").value());
  ASSERT_EQ(audio_files.size(), 2u) << audio_files.dump();
  const auto objects = json::parse(standin->control_get("/objects?bucket=audio").value());
  ASSERT_EQ(objects.size(), 2u) << objects.dump();
  for (const auto& note : notes) {
    EXPECT_EQ(note.at("user_id"), user_id);
    EXPECT_EQ(note.at("created_via"), "desktop");
  }
  for (const auto& audio : audio_files) {
    EXPECT_EQ(audio.at("user_id"), user_id);
    EXPECT_EQ(audio.at("mime_type"), "audio/ogg");
    const std::string name = audio.at("storage_path");
    EXPECT_TRUE(name.starts_with(user_id + "/") && name.ends_with("/recording.ogg")) << name;
    EXPECT_EQ(std::ranges::count(notes, audio.at("id"),
                                 [](const json& note) { return note.at("audio_file_id"); }),
              1)
        << "no note holds " << audio.dump();
  }
  const auto by_source = [&](std::string_view source) {
    return *std::ranges::find(audio_files, json(source),
                              [](const json& audio) { return audio.at("source"); });
  };
  const json take_audio = by_source("mic");
  const json import_audio = by_source("upload");

  // The highlight marked at one second belongs to the take's note.
  const auto markers = json::parse(standin->control_get("/rows/recording_markers").value());
  ASSERT_EQ(markers.size(), 1u) << markers.dump();
  const auto take_note = *std::ranges::find(
      notes, take_audio.at("id"), [](const json& note) { return note.at("audio_file_id"); });
  EXPECT_EQ(markers[0].at("note_id"), take_note.at("id"));
  EXPECT_EQ(markers[0].at("user_id"), user_id);
  EXPECT_EQ(markers[0].at("type"), "tag");
  EXPECT_EQ(markers[0].at("label"), "Highlight");
  EXPECT_EQ(markers[0].at("timestamp_sec"), 1);
  EXPECT_TRUE(markers[0].at("image_storage_path").is_null());

  // The import: the user's file is untouched, the service holds an Ogg Opus conversion of it, and
  // the converted copy is gone from the application's folders.
  EXPECT_TRUE(read_bytes(mp3) == mp3_bytes) << "the imported file changed";
  EXPECT_EQ(fs::last_write_time(mp3), mp3_written);
  const auto imported =
      standin->control_get("/objects/audio/" + import_audio.at("storage_path").get<std::string>());
  ASSERT_TRUE(imported) << imported.error();
  const fs::path imported_copy = home.path() / "imported-object.ogg";
  std::ofstream(imported_copy, std::ios::binary) << *imported;
  const auto import_probe = probe_audio(imported_copy);
  EXPECT_EQ(import_probe.at("format").at("format_name"), "ogg");
  EXPECT_EQ(import_probe.at("streams").at(0).at("codec_name"), "opus");
  EXPECT_NEAR(std::stod(import_probe.at("format").at("duration").get<std::string>()), 2.0, 0.2);
  EXPECT_NEAR(crossing_frequency(decoded_second(imported_copy, 0.5), kPcmRate), kImportToneHz, 15);
  for (const auto& entry : fs::recursive_directory_iterator(home.path())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with("velka_import_"))
        << "the converted copy is left at " << entry.path();
  }

  const std::string object_name = take_audio.at("storage_path");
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

  const auto probe = probe_audio(kept);
  EXPECT_EQ(probe.at("format").at("format_name"), "ogg");
  EXPECT_EQ(probe.at("streams").at(0).at("codec_name"), "opus");
  const double duration = std::stod(probe.at("format").at("duration").get<std::string>());
  EXPECT_GT(duration, 2.8);
  EXPECT_LT(duration, 4.5);

  // What was recorded is the tone: one second from the middle of the take, decoded.
  const std::string pcm = decoded_second(kept, 1);
  ASSERT_GE(pcm.size(), static_cast<std::size_t>(kPcmRate));
  EXPECT_GT(rms(pcm), 500) << "the take is silent";
  EXPECT_NEAR(crossing_frequency(pcm, kPcmRate), kToneHz, 15);
}

}  // namespace
}  // namespace velka::test
