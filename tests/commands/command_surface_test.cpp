// Every command through the dispatcher with good and with bad arguments: the answer's form.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <set>

#include "commands/command_app.h"
#include "lib/commands/dispatcher.h"

namespace velka::lib::commands {
namespace {

// One second of a 440 Hz tone as a 48 kHz mono 16-bit WAV.
void write_tone_wav(const std::filesystem::path& path) {
  // Tied to the expectations below: 48000 samples at 48 kHz last one second, which the compress
  // cases match as durationSec 1.0 and sampleRate 48000.
  constexpr std::uint32_t kRate = 48000;
  std::vector<std::int16_t> samples(kRate);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // A peak of 8000 stays well inside the 16-bit range, so the cast cannot overflow.
    samples[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * i / kRate));
  }
  // Two bytes a sample give 96000 bytes; with the 44-byte header the file has the 96044 bytes that
  // the size, read and compress cases expect.
  const std::uint32_t data_size = samples.size() * 2;
  // The bytes go out in host order. WAV fields are little-endian, so the header comes out right on
  // a little-endian machine.
  auto u32 = [](std::ofstream& out, std::uint32_t v) { out.write(reinterpret_cast<char*>(&v), 4); };
  auto u16 = [](std::ofstream& out, std::uint16_t v) { out.write(reinterpret_cast<char*>(&v), 2); };
  std::ofstream out(path, std::ios::binary);
  out.write("RIFF", 4);
  // The RIFF size leaves out its own tag and length field: 44 header bytes less 8 are 36, plus the
  // samples, 96036 here.
  u32(out, 36 + data_size);
  out.write("WAVEfmt ", 8);
  // The format chunk has 16 bytes: PCM (1), one channel, the sample rate, bytes per second (48000
  // * 2), bytes per frame (2) and bits per sample (16).
  u32(out, 16);
  u16(out, 1);
  u16(out, 1);
  u32(out, kRate);
  u32(out, kRate * 2);
  u16(out, 2);
  u16(out, 16);
  out.write("data", 4);
  u32(out, data_size);
  out.write(reinterpret_cast<const char*>(samples.data()), data_size);
}

// Pairs a body the command accepts with one it must refuse. Both answers are patterns, so a
// literal brace or bracket in them needs a backslash.
struct Case {
  std::string name;
  std::string good_body;
  std::string good_answer;  // a regular expression over the whole printed answer
  std::string bad_body;     // empty when the command has no argument to get wrong
  std::string bad_answer;
};

// The application member is constructed before SetUp runs, so the sound server address changes
// after start-up but before the first command.
class CommandSurface : public ::testing::Test {
 protected:
  void SetUp() override {
    // No sound server: the recording controls answer their own errors, deterministically.
    setenv("PULSE_SERVER", "unix:/nonexistent/velka-command-tests/native", 1);
    // An ofstream creates no folders, so the recordings folder has to exist by the time
    // write_tone_wav runs; this call must therefore succeed first.
    ASSERT_EQ(app_.call("recordings_dir_path").rfind("ok ", 0), 0u);
    wav_ = app_.recordings_dir() / "velka_recording_1700000000.wav";
    write_tone_wav(wav_);
  }

  // Inserts extra right after the opening brace, so a non-empty extra must end in a comma:
  // "offset":44,"length":1000, becomes {"offset":44,"length":1000,"path":"..."}. Going through
  // dump() escapes the path for JSON.
  std::string path_body(const std::filesystem::path& path, const std::string& extra = "") {
    return nlohmann::json{{"path", path.string()}}.dump().insert(1, extra);
  }

  testing::CommandApp app_;
  std::filesystem::path wav_;
};

// Pins which argument and which command the error names and leaves the detail after the colon
// open. Both names enter the pattern unescaped, which works because they consist of letters and
// underscores.
std::string arg_error(const std::string& key, const std::string& command) {
  return "err invalid args `" + key + "` for command `" + command + "`: .+";
}

TEST_F(CommandSurface, EveryCommandAnswersInItsFormWithGoodAndBadArguments) {
  // Listed in keepPaths, so the orphan cleanup spares the fixture, which the compress and
  // transcode cases after it still have to read.
  const std::string wav = wav_.string();
  // Written by the save_bytes_to_file case and deleted by the cleanup_recording_file case further
  // down.
  const std::string other = (app_.recordings_dir() / "velka_recording_1.bin").string();
  // No case creates this file, so reveal_in_finder has nothing to show and must answer false.
  const std::string missing = (app_.recordings_dir() / "velka_recording_404.wav").string();
  // Holds object members without the outer braces, which the activity_set_hotkeys case adds.
  const std::string hotkeys =
      R"("hud":[{"kind":"chord","keyCode":49,"mods":["option"],"label":"⌥Space"}],)"
      R"("dictation":[["hold",63]])";
  // The cases share one application, so their order carries state: activity_list_candidates
  // expects at least one entry, which activity_add_candidate has stored just before. The lookahead
  // for start_recording rules out an argument error: without a sound server the start must fail,
  // but for another reason than its body. Some bad bodies miss by one detail, such as 256 in
  // bytes, one above the largest byte value, or 1.5 as an offset.
  const std::vector<Case> cases = {
      {"start_recording", R"({"captureSystemAudio":false})", "err (?!invalid args).+",
       R"({"captureSystemAudio":"no"})", arg_error("captureSystemAudio", "start_recording")},
      {"pause_recording", "{}", "err Not recording", "", ""},
      {"resume_recording", "{}", "err Not recording", "", ""},
      {"stop_recording", "{}", "err Not recording", "", ""},
      {"discard_recording", "{}", "ok null", "", ""},
      {"recording_silence_seconds", "{}", "ok 0(\\.0)?", "", ""},
      {"recording_take_path", "{}", "ok null", "", ""},
      {"request_system_audio_permission", "{}", "ok (true|false)", "", ""},
      {"system_audio_self_test", "{}", R"(ok \{"available":(true|false),"started":.*\})", "", ""},
      {"read_recording_file", path_body(wav_), "ok bytes 96044", R"({"path":7})",
       arg_error("path", "read_recording_file")},
      {"read_recording_file_chunk", path_body(wav_, R"("offset":44,"length":1000,)"),
       "ok bytes 1000", path_body(wav_, R"("offset":1.5,"length":10,)"),
       arg_error("offset", "read_recording_file_chunk")},
      {"recording_file_size", path_body(wav_), "ok 96044", "{}",
       arg_error("path", "recording_file_size")},
      {"save_bytes_to_file", nlohmann::json{{"path", other}, {"bytes", {1, 2, 3}}}.dump(),
       "ok null", nlohmann::json{{"path", other}, {"bytes", {1, 256}}}.dump(),
       arg_error("bytes", "save_bytes_to_file")},
      {"reveal_in_finder", path_body(missing), "ok false", R"({"path":null})",
       arg_error("path", "reveal_in_finder")},
      {"recordings_dir_path", "{}", "ok \".+/com.quillmoor.velka/recordings\"", "", ""},
      {"cleanup_recording_file", path_body(other), "ok null", "{}",
       arg_error("path", "cleanup_recording_file")},
      {"list_orphaned_recordings", "{}", R"(ok \[.*\])", "", ""},
      {"cleanup_orphaned_recording_files", R"({"keepPaths":[")" + wav + R"("]})", "ok [0-9]+",
       R"({"keepPaths":"all"})", arg_error("keepPaths", "cleanup_orphaned_recording_files")},
      {"compress_recording_file", path_body(wav_),
       R"(ok \{"filePath":".+\.wav","durationSec":1\.0,"fileSize":96044,"sampleRate":48000\})",
       "{}", arg_error("path", "compress_recording_file")},
      {"transcode_import_to_opus", path_body(wav_),
       R"(ok \{"filePath":".+\.ogg","fileSize":[0-9]+,"mime":"audio/ogg","extension":"ogg"\})",
       "{}", arg_error("path", "transcode_import_to_opus")},
      {"set_tray_recording", R"({"active":true})", "ok null", R"({"active":"yes"})",
       arg_error("active", "set_tray_recording")},
      {"activity_status", "{}", R"(ok \{"axAuthorized":false,.*\})", "", ""},
      {"activity_set_enabled", R"({"enabled":false,"captureText":null})", "ok null",
       R"({"enabled":0})", arg_error("enabled", "activity_set_enabled")},
      {"activity_set_dictation_enabled", R"({"enabled":true})", "ok null", "{}",
       arg_error("enabled", "activity_set_dictation_enabled")},
      {"activity_set_hotkeys", "{" + hotkeys + "}", R"(ok \{"hud":\[.*"running":false\})",
       R"({"hud":[{"kind":"tap","keyCode":1}],"dictation":[]})",
       arg_error("hud", "activity_set_hotkeys")},
      {"activity_hotkey_status", "{}", R"(ok \{"hud":\[.*\],"dictation":.*"running":false\})", "",
       ""},
      {"activity_set_hotkey_trigger", R"({"trigger":2})", "ok null", R"({"trigger":2.5})",
       arg_error("trigger", "activity_set_hotkey_trigger")},
      {"activity_search", R"({"query":"budget \"review","limit":0})", R"(ok \[.*\])",
       R"({"query":5})", arg_error("query", "activity_search")},
      {"activity_recent", R"({"minutes":null,"limit":1000})", R"(ok \[.*\])", R"({"minutes":"5"})",
       arg_error("minutes", "activity_recent")},
      {"activity_get_snapshots", R"({"ids":[1,2]})", R"(ok \[.*\])", R"({"ids":[1.5]})",
       arg_error("ids", "activity_get_snapshots")},
      {"activity_app_usage", R"({"hours":10000})", R"(ok \[.*\])", R"({"hours":true})",
       arg_error("hours", "activity_app_usage")},
      {"activity_add_candidate", R"({"text":"Prefers mornings","durable":true,"dedupeKey":"k1"})",
       "ok true", R"({"text":"x","durable":true})",
       arg_error("dedupeKey", "activity_add_candidate")},
      {"activity_list_candidates", R"({"status":"pending"})", R"(ok \[\{"id":.*\}\])",
       R"({"status":1})", arg_error("status", "activity_list_candidates")},
      {"activity_set_candidate_status", R"({"id":1,"status":"accepted"})", "ok null",
       R"({"id":"1","status":"accepted"})", arg_error("id", "activity_set_candidate_status")},
      {"activity_overlay_dismiss", "{}", "ok null", "", ""},
      {"activity_overlay_focus", "{}", "ok null", "", ""},
      {"activity_overlay_set_height", R"({"height":300})", "ok null", R"({"height":"300"})",
       arg_error("height", "activity_overlay_set_height")},
      {"activity_insert_text", R"({"text":"  \n ","dismiss":false})", "ok false", "{}",
       arg_error("text", "activity_insert_text")},
      {"things_probe", "{}", "err Things is only available on macOS.", "", ""},
      {"things_installed", "{}", "ok false", "", ""},
      {"add_task_to_things", R"({"reminder":{"title":"Call"}})",
       "err Things is only available on macOS.", R"({"reminder":["Call"]})",
       arg_error("reminder", "add_task_to_things")},
      {"reminders_available", "{}", "ok false", "", ""},
      {"add_task_to_reminders", R"({"reminder":["Call",null,null,5]})",
       "err Apple Reminders is only available on macOS.",
       R"({"reminder":{"title":"a","priority":300}})",
       arg_error("reminder", "add_task_to_reminders")},
      {"microphone_permission_status", "{}", "ok 3", "", ""},
      {"request_microphone_permission", "{}", "ok null", "", ""},
      {"system_audio_permission_status", "{}", "ok true", "", ""},
      {"activity_request_accessibility", "{}", "ok null", "", ""},
      {"activity_hotkey_record", R"({"slot":"cancel"})", "ok null", R"({"slot":null})",
       arg_error("slot", "activity_hotkey_record")},
      {"activity_focused_draft", "{}", "ok \\{\"fieldText\":null,.*\\}", "", ""},
      {"activity_open_application", R"({"name":"Notes"})", "ok false", "{}",
       arg_error("name", "activity_open_application")},
      {"activity_trigger_tick", "{}", "ok null", "", ""},
      {"activity_set_self_field_focused", R"({"focused":true})", "ok null", R"({"focused":[]})",
       arg_error("focused", "activity_set_self_field_focused")},
      {"apply_overlay_window_behavior", R"({"label":"info-toast"})", "ok null", "{}",
       arg_error("label", "apply_overlay_window_behavior")},
      // Last: this one compresses the fixture and removes the WAV.
      {"compress_recording_file_opus", path_body(wav_),
       R"(ok \{"filePath":".+\.ogg","durationSec":1\.0,"fileSize":[0-9]+,"sampleRate":48000\})",
       "{}", arg_error("path", "compress_recording_file_opus")},
  };

  std::set<std::string> covered;
  for (const auto& c : cases) {
    // A failed expectation then prints the command's name, and the loop goes on with the next
    // case.
    SCOPED_TRACE(c.name);
    covered.insert(c.name);
    const std::string good = app_.call(c.name, c.good_body);
    // regex_match needs the pattern to cover the whole answer, so extra text before or after the
    // expected form fails.
    EXPECT_TRUE(std::regex_match(good, std::regex(c.good_answer))) << good;
    // A pattern as open as the one for start_recording would also accept this text, so it is ruled
    // out separately.
    EXPECT_EQ(good.find("not implemented"), std::string::npos) << good;
    if (!c.bad_body.empty()) {
      const std::string bad = app_.call(c.name, c.bad_body);
      EXPECT_TRUE(std::regex_match(bad, std::regex(c.bad_answer))) << bad;
    }
  }
  // The check in the other direction: walking the dispatcher's own table makes a command without a
  // case above fail here. The name becomes a std::string because the set looks up by its key type.
  for (const auto& spec : command_table()) {
    EXPECT_TRUE(covered.contains(std::string(spec.name))) << spec.name << " is not in the table";
  }
}

}  // namespace
}  // namespace velka::lib::commands
