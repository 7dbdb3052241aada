// The note page's audio in the stand-in build's own WebKitGTK window, against the hosted-service
// stand-in and a private PulseAudio server: notes of the native encoder's Ogg Opus, of a device
// recording (raw 80-byte Opus packets, ".asr", played from a blob) and a merged note of two
// recordings. Their audio is a tone in every even second and silence in every odd one, so what the
// sink's monitor hears tells which second plays. A page script plays each note, pauses, seeks by
// a marker and by a timestamp, plays again after the end and jumps to 00:00,
// reporting the player's position every 100 ms; the test holds each report against the loudness
// the monitor heard at that moment. Last, the crop dialog's preview plays its selection in a loop.
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "recording_opus/ogg_opus.h"
#include "shell/shell_test_support.h"
#include "velka_standin/page_run.h"
#include "velka_standin/sink_monitor.h"
#include "velka_standin/standin_service.h"

namespace velka::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kOggSeconds = 6;
constexpr int kAsrSeconds = 6;
constexpr int kPartSeconds = 4;
// The monitor's RMS (16-bit units) above which a tone plays and below which nothing does; the
// tone's is about 11600.
constexpr double kLoud = 3000;
constexpr double kQuiet = 300;
// How much of the last sound a report is held against.
constexpr auto kHeardSpan = 80ms;

// Signs in and plays each note of NOTES ([kind, id, whether its marker lies in its second part,
// a timestamp near the end of the part that plays first]) through the page's controls, to their
// ends, reporting "sample" {kind, phase, ...} while it does; then crops the
// first one.
constexpr std::string_view kNoteAudioScript = R"js(
if (window.__VELKA_BRIDGE__ && !window.__velkaNoteAudioCheck) {
  window.__velkaNoteAudioCheck = true;
  (async () => {
    const harness = await import("/gui-harness/upload-harness.js");
    const { until, button, report } = harness;
    const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    const byTestId = (id) => document.querySelector(`[data-testid="${id}"]`);
    const go = (path) => {
      history.pushState(null, "", path);
      dispatchEvent(new PopStateEvent("popstate"));
    };
    const click = async (name) => (await until(() => button(name), name)).click();
    const titled = (title) => until(() => document.querySelector(`button[title="${title}"]`), title);
    const audio = () => byTestId("note-audio");
    const elementState = () => {
      const element = audio();
      return JSON.stringify(element && { time: element.currentTime, paused: element.paused, ended: element.ended,
        readyState: element.readyState, seeking: element.seeking, duration: element.duration });
    };
    const playing = (what) =>
      until(() => audio() && !audio().paused && audio().currentTime > 0.05 && audio(), what, 20_000)
        .catch((error) => { throw new Error(`${error.message}: ${elementState()}`); });
    // The element's position beside what the player shows of it, every 100 ms for `seconds`.
    const watch = async (kind, phase, seconds) => {
      for (let at = 0; at < seconds * 10; at++) {
        const element = audio();
        await report("sample", {
          kind, phase, time: element.currentTime, paused: element.paused, duration: element.duration,
          rate: element.playbackRate, shown: byTestId("player-position").textContent,
          fill: parseFloat(byTestId("player-fill").style.width),
        });
        await sleep(100);
      }
    };
    const theEnd = () => until(() => audio().paused && button("Play"), "the end", 20_000);

    const playNote = async ([kind, noteId, markerInNextPart, lateStamp]) => {
      // By the list, so that the last note's player is gone.
      go("/");
      await until(() => !audio(), "the list");
      go("/notes/" + noteId);
      await click("Capture");
      await until(() => audio() && byTestId("player-length").textContent !== "00:00", "the length");
      await report("opened", { kind, source: audio().src.slice(0, 5) });

      await click("Play");
      await playing("playback");
      await watch(kind, "play", 2);
      await click("Pause");
      await until(() => audio().paused, "the pause");
      await sleep(300);
      await watch(kind, "pause", 0.6);

      const marker = await until(() => [...byTestId("marker-row").querySelectorAll("button")]
        .find((candidate) => candidate.textContent.includes("Decision")), "the marker");
      const before = audio();
      marker.click();
      await until(() => !markerInNextPart || audio() !== before, "the marker's part");
      await playing("the marker");
      await watch(kind, "marker", 1.2);
      await click("Jump to 00:02");
      await until(() => audio().currentTime < 3 && audio(), "the timestamp");
      await playing("the timestamp");
      await watch(kind, "timestamp", 1.2);

      await theEnd();
      await watch(kind, "ended", 0.5);
      await click("Play");
      await playing("the replay");
      await watch(kind, "replay", 1.2);
      await click(lateStamp);
      await theEnd();
      await click("Jump to 00:00");
      await playing("the jump to 00:00");
      await watch(kind, "start", 1);
      audio().pause();
    };

    // The crop dialog of the open note: a selection from 2 s to 5 s, played.
    const cropPreview = async () => {
      (await titled("Crop to New Note")).click();
      const track = await until(() => byTestId("crop-track"), "the crop dialog");
      const preview = byTestId("crop-audio");
      await until(() => preview.duration > 0 && byTestId("crop-end").textContent !== "0:00", "the clip's length");
      const drag = (from, to) => {
        const rect = track.getBoundingClientRect();
        const x = (time) => rect.left + 7 + (time / preview.duration) * (rect.width - 14);
        const event = (type, time) => track.dispatchEvent(new PointerEvent(type, {
          bubbles: true, pointerId: 1, clientX: x(time), clientY: rect.top + rect.height / 2 }));
        event("pointerdown", from);
        event("pointermove", to);
        event("pointerup", to);
      };
      drag(0, 2);
      drag(preview.duration, 5);
      (await until(() => [...document.querySelectorAll('[role="dialog"] button')]
        .find((candidate) => candidate.getAttribute("aria-label") === "Play"), "the preview's Play")).click();
      await until(() => !preview.paused && preview.currentTime > 2, "the preview");
      for (let at = 0; at < 35; at++) {
        await report("sample", { kind: "crop", phase: "preview", time: preview.currentTime, paused: preview.paused });
        await sleep(100);
      }
      await click("Cancel");
    };

    try {
      await report("started", true);
      await harness.signInThroughForm(EMAIL, PASSWORD);
      for (const note of NOTES) await playNote(note);
      go("/");
      await until(() => !audio(), "the list");
      go("/notes/" + NOTES[0][1]);
      await click("Capture");
      await until(() => audio(), "the player");
      await cropPreview();
      await report("finished", true);
    } catch (error) {
      await report("finished", harness.failure(error));
    }
  })();
}
)js";

// The Opus packets of an Ogg stream after its two header packets; every packet of the constant
// bit rate stream that makes a device recording fits one lacing value.
std::string raw_packets(const std::string& ogg) {
  std::string packets;
  int packet = 0;
  for (std::size_t at = 0; at + 27 <= ogg.size();) {
    const auto segments = static_cast<unsigned char>(ogg[at + 26]);
    std::size_t data = at + 27 + segments;
    for (std::size_t s = 0; s < segments; ++s) {
      const auto length = static_cast<unsigned char>(ogg[at + 27 + s]);
      if (packet++ >= 2) packets += ogg.substr(data, length);
      data += length;
    }
    at = data;
  }
  return packets;
}

// ffmpeg's source of `seconds` of the pattern at `rate`: a 440 Hz tone in every even second.
std::string pattern_input(int seconds, int rate) {
  return fmt::format(
      "-f lavfi -i \"aevalsrc=exprs='0.5*sin(2*PI*440*t)*lt(mod(t\\,2)\\,1)':s={}:d={}\"", rate,
      seconds);
}

void run_ffmpeg(const std::string& arguments) {
  const std::string command = "ffmpeg -hide_banner -loglevel error -y " + arguments;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The pattern as the native encoder's Ogg Opus, made from a mono 16-bit 48 kHz take.
std::string native_ogg(const fs::path& folder, int seconds) {
  const fs::path wav = folder / fmt::format("take-{}.wav", seconds);
  run_ffmpeg(pattern_input(seconds, 48000) + " -ac 1 -c:a pcm_s16le '" + wav.string() + "'");
  const auto encoded = recording_opus::wav_to_ogg_opus(wav);
  EXPECT_TRUE(encoded) << encoded.error();
  return encoded ? read_bytes(encoded->path) : std::string();
}

// The pattern as a device records it: 80-byte Opus packets of 20 ms at 16 kHz, without Ogg.
std::string device_asr(const fs::path& folder, int seconds) {
  const fs::path ogg = folder / "device.ogg";
  run_ffmpeg(pattern_input(seconds, 16000) +
             " -ac 1 -c:a libopus -b:a 32k -vbr off -frame_duration 20 -f ogg '" + ogg.string() +
             "'");
  const std::string packets = raw_packets(read_bytes(ogg));
  EXPECT_EQ(packets.size() % 80, 0u);
  return packets;
}

// One utterance every two seconds, so that each even second has a "Jump to" button.
json transcript_of(int seconds) {
  json utterances = json::array();
  for (int at = 0; at < seconds; at += 2) {
    utterances.push_back(
        {{"speaker", "A"}, {"start", at}, {"end", at + 1}, {"text", fmt::format("Tone {}", at)}});
  }
  return utterances;
}

// Seeds the stand-in with the notes, as the service would hold them.
class NoteSeeder {
 public:
  NoteSeeder(const StandinService& standin, std::string user) : standin_(standin), user_(user) {}

  // Stores `bytes` and their audio record; answers the record's id.
  std::string audio_file(const std::string& name, const std::string& bytes, bool asr, int seconds) {
    const std::string stem = user_ + "/" + name;
    const auto stored = standin_.control_send(
        "PUT", "/objects/audio/" + stem + (asr ? ".asr" : ".ogg"), bytes, "audio/ogg");
    EXPECT_TRUE(stored) << stored.error();
    return insert("audio_files", {{"user_id", user_},
                                  {"storage_path", stem + ".ogg"},
                                  {"source", asr ? "ble" : "upload"},
                                  {"duration_sec", seconds},
                                  {"file_size_bytes", bytes.size()},
                                  {"mime_type", "audio/ogg"}});
  }

  // A ready note of the recordings `audio_ids` with a transcript of `seconds` and the marker
  // "Decision" at `marker_at`.
  std::string note(const std::vector<std::string>& audio_ids, int seconds, int marker_at) {
    const std::string id =
        insert("notes", {{"user_id", user_},
                         {"status", "ready"},
                         {"title", "Tones"},
                         {"audio_file_id", audio_ids.front()},
                         {"audio_file_ids", audio_ids},
                         {"transcript", "Tones"},
                         {"transcript_json", {{"utterances", transcript_of(seconds)}}}});
    insert("recording_markers", {{"id", fmt::format("00000000-0000-4000-8000-{:012}", ++markers_)},
                                 {"note_id", id},
                                 {"user_id", user_},
                                 {"timestamp_sec", marker_at},
                                 {"type", "tag"},
                                 {"label", "Decision"},
                                 {"color", "#60A5FA"}});
    return id;
  }

 private:
  std::string insert(const std::string& table, const json& row) {
    const auto answer = standin_.control_send("POST", "/rows/" + table, row.dump());
    EXPECT_TRUE(answer) << table << ": " << answer.error();
    if (!answer) return "";
    return json::parse(*answer).at(0).at("id").get<std::string>();
  }

  const StandinService& standin_;
  std::string user_;
  int markers_ = 0;
};

// A report of the player's position with the loudness the monitor heard when it arrived.
struct Sample {
  json report;
  double heard = 0;
  double time() const { return report.at("time").get<double>(); }
  bool paused() const { return report.at("paused").get<bool>(); }
};

// Where in the pattern the position `time` lies: a tone, silence, or too near an edge to say.
enum class Expected { kTone, kSilence, kEdge };
Expected expected_at(double time) {
  const double within = std::fmod(time, 2.0);
  if (within >= 0.3 && within <= 0.7) return Expected::kTone;
  if (within >= 1.3 && within <= 1.7) return Expected::kSilence;
  return Expected::kEdge;
}

// Every playing sample whose position the pattern tells is heard as it should be: the position
// is within about 250 ms of the sound. At least `at_least` of them tell.
void expect_position_follows_sound(const std::vector<Sample>& samples, std::size_t at_least,
                                   const std::string& what) {
  std::size_t told = 0;
  for (const auto& sample : samples) {
    if (sample.paused()) continue;
    const Expected expected = expected_at(sample.time());
    if (expected == Expected::kEdge) continue;
    ++told;
    if (expected == Expected::kTone) {
      EXPECT_GT(sample.heard, kLoud) << what << ": silence at " << sample.report.dump();
    } else {
      EXPECT_LT(sample.heard, kQuiet) << what << ": sound at " << sample.report.dump();
    }
  }
  EXPECT_GE(told, at_least) << what;
}

// The position moves forwards through the phase, from `from` (give or take a second).
void expect_advancing(const std::vector<Sample>& samples, double from, const std::string& what) {
  ASSERT_FALSE(samples.empty()) << what;
  EXPECT_GE(samples.front().time(), from - 0.1) << what;
  EXPECT_LT(samples.front().time(), from + 1.0) << what;
  for (std::size_t at = 1; at < samples.size(); ++at) {
    EXPECT_GE(samples[at].time(), samples[at - 1].time()) << what << " at sample " << at;
    EXPECT_FALSE(samples[at].paused()) << what << " at sample " << at;
  }
  EXPECT_GT(samples.back().time() - samples.front().time(), 0.5) << what;
}

// The player shows the element's position: its time label and its bar.
void expect_shown(const Sample& sample, const std::string& what) {
  const double time = sample.time();
  const double duration = sample.report.at("duration").get<double>();
  const int whole = static_cast<int>(time);
  const std::string shown = sample.report.at("shown");
  EXPECT_TRUE(shown == fmt::format("00:{:02}", whole) ||
              shown == fmt::format("00:{:02}", std::max(0, whole - 1)))
      << what << ": " << sample.report.dump();
  // The player follows the element's time updates, which come every 250 ms (later when the machine
  // is busy).
  EXPECT_NEAR(sample.report.at("fill").get<double>() / 100 * duration, time, 0.6)
      << what << ": " << sample.report.dump();
}

class NoteAudioRun {
 public:
  explicit NoteAudioRun(PageRun& app, SinkMonitor& monitor) : app_(app), monitor_(monitor) {}

  // Reads reports until "finished", keeping the samples and the other reports.
  void read_all() {
    while (true) {
      auto next = app_.next_report(180s);
      ASSERT_TRUE(next) << next.error();
      const auto& [key, value] = *next;
      const double heard = monitor_.loudness(kHeardSpan);
      recent_.push_back(fmt::format("{} {} (heard {:.0f})", key, value.dump(), heard));
      if (recent_.size() > kRecentKept) recent_.pop_front();
      if (key == "sample") {
        samples_.push_back({value, heard});
      } else if (key == "finished") {
        ASSERT_EQ(value, true) << value.dump() << "\nafter:\n"
                               << fmt::format("{}", fmt::join(recent_, "\n"));
        return;
      } else {
        reports_[key].push_back(value);
      }
    }
  }

  std::vector<Sample> phase(const std::string& kind, const std::string& phase) const {
    std::vector<Sample> found;
    for (const auto& sample : samples_) {
      if (sample.report.at("kind") == kind && sample.report.at("phase") == phase) {
        found.push_back(sample);
      }
    }
    return found;
  }
  const std::vector<json>& reports(const std::string& key) { return reports_[key]; }

 private:
  PageRun& app_;
  SinkMonitor& monitor_;
  std::vector<Sample> samples_;
  std::map<std::string, std::vector<json>> reports_;
  // The last reports, for a failure's message.
  static constexpr std::size_t kRecentKept = 30;
  std::deque<std::string> recent_;
};

struct NotePlan {
  std::string kind;
  // Where the marker and "Jump to 00:02" land within the part that plays them.
  double marker_local = 0;
};

TEST(StandinBuild, PlaysNoteAudioInWebKitAsTheSinkHearsIt) {
  auto standin =
      StandinService::start_for(VELKA_STANDIN_EXECUTABLE, VELKA_SOURCE_DIR, {kSeededUser});
  ASSERT_TRUE(standin) << standin.error();
  const auto users = json::parse(standin->control_get("/rows/auth.users").value());
  const std::string user = users.at(0).at("id");

  TempHome home;
  const std::string ogg = native_ogg(home.path(), kOggSeconds);
  const std::string first_part = native_ogg(home.path(), kPartSeconds);
  const std::string asr = device_asr(home.path(), kAsrSeconds);
  if (HasFailure()) return;
  NoteSeeder seed(*standin, user);
  const std::string ogg_audio = seed.audio_file("native", ogg, false, kOggSeconds);
  const std::string asr_audio = seed.audio_file("device", asr, true, kAsrSeconds);
  const std::string part_audio = seed.audio_file("part", first_part, false, kPartSeconds);
  // The merged note: 4 s of the native encoder, then the device's 6 s.
  const json notes = json::array({
      json::array({"ogg", seed.note({ogg_audio}, kOggSeconds, 4), false, "Jump to 00:04"}),
      json::array({"asr", seed.note({asr_audio}, kAsrSeconds, 4), false, "Jump to 00:04"}),
      json::array({"merged", seed.note({part_audio, asr_audio}, kPartSeconds + kAsrSeconds, 6),
                   true, "Jump to 00:02"}),
  });
  if (HasFailure()) return;

  auto monitor = SinkMonitor::start();
  ASSERT_TRUE(monitor) << monitor.error();
  const auto script =
      with_values(std::string(kNoteAudioScript),
                  {{"NOTES", notes}, {"EMAIL", kSeededEmail}, {"PASSWORD", kSeededPassword}});
  auto app = PageRun::start(VELKA_STANDIN_EXECUTABLE, home.path(), script);
  ASSERT_TRUE(app) << app.error();
  NoteAudioRun run(*app, **monitor);
  run.read_all();
  if (HasFatalFailure()) return;
  ASSERT_EQ((*monitor)->error(), "");

  const std::map<std::string, std::string> sources{
      {"ogg", "http:"}, {"asr", "blob:"}, {"merged", "http:"}};
  for (const auto& opened : run.reports("opened")) {
    EXPECT_EQ(opened.at("source"), sources.at(opened.at("kind"))) << opened.dump();
  }
  // The marker of the merged note lies 2 s into its second part.
  for (const NotePlan& plan : {NotePlan{"ogg", 4}, NotePlan{"asr", 4}, NotePlan{"merged", 2}}) {
    const std::string& kind = plan.kind;
    const auto play = run.phase(kind, "play");
    expect_advancing(play, 0, kind + " play");
    expect_position_follows_sound(play, 5, kind + " play");
    for (const auto& sample : play) expect_shown(sample, kind + " play");

    const auto paused = run.phase(kind, "pause");
    ASSERT_FALSE(paused.empty()) << kind;
    for (const auto& sample : paused) {
      EXPECT_TRUE(sample.paused()) << kind;
      EXPECT_EQ(sample.time(), paused.front().time()) << kind << " pause";
      EXPECT_LT(sample.heard, kQuiet) << kind << " pause: " << sample.report.dump();
    }

    for (const auto& [phase, from] : std::vector<std::pair<std::string, double>>{
             {"marker", plan.marker_local}, {"timestamp", 2}, {"replay", 0}, {"start", 0}}) {
      const auto samples = run.phase(kind, phase);
      expect_advancing(samples, from, kind + " " + phase);
      expect_position_follows_sound(samples, 3, kind + " " + phase);
    }

    for (const auto& sample : run.phase(kind, "ended")) {
      EXPECT_TRUE(sample.paused()) << kind << " after the end";
      EXPECT_LT(sample.heard, kQuiet) << kind << " after the end";
    }
  }

  // The preview plays the selection from 2 s to 5 s and starts it again at its end.
  const auto preview = run.phase("crop", "preview");
  bool looped = false;
  for (std::size_t at = 0; at < preview.size(); ++at) {
    EXPECT_GE(preview[at].time(), 1.9) << preview[at].report.dump();
    EXPECT_LE(preview[at].time(), 5.2) << preview[at].report.dump();
    if (at > 0 && preview[at].time() < preview[at - 1].time()) looped = true;
  }
  EXPECT_TRUE(looped);
  expect_position_follows_sound(preview, 10, "crop preview");
}

}  // namespace
}  // namespace velka::test
