// The note page's audio in the stand-in build's own WebKitGTK window, against the hosted-service
// stand-in and a private PulseAudio server: notes of the native encoder's Ogg Opus, of a device
// recording (raw 80-byte Opus packets, ".asr", played from a blob) and a merged note of two
// recordings. Their audio is a rising tone whose frequency tells the time in the recording, so the
// sink's monitor hears which moment plays. A page script plays each note through the player's
// controls (play, pause, a marker, a timestamp, the end and a replay, "Jump to 00:00", two speeds
// in a row and back to 1x) and the crop dialog's preview, and reports the shown position with the
// wall-clock time it was read; the test holds each one against what the sink played at that time.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>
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

// The recordings: the native encoder's note plays the tone's first 6 s, the device's its seconds
// 4 to 10, and the merged note the first 4 s from the native encoder followed by the device's.
constexpr int kOggSeconds = 6;
constexpr int kPartSeconds = 4;
constexpr int kAsrSeconds = 6;
constexpr double kAsrStartsAt = 4;
// The tone at second t of the pattern: kLowestHz + kHzPerSecond * t.
constexpr double kLowestHz = 300;
constexpr double kHzPerSecond = 400;
// How far the shown position may be from what the sink plays, in seconds of the recording.
constexpr double kMostApart = 0.25;
// How much of the recording the sink may skip where the speed changes: the engine changes it with a
// seek to where it is, dropping what the sink had queued.
constexpr double kSpeedChangeSkip = 0.15;
// The monitor's RMS (samples in [-1, 1]) above which a tone plays and below which nothing does;
// the tone's is about 0.35.
constexpr double kLoud = 0.1;
constexpr double kQuiet = 0.01;

// Signs in and plays each note of NOTES ([kind, id, timestamp near the end of the part that plays
// first]) through the page's controls, then previews a crop of the first one. Every step reports
// "phase" {kind, phase, clicked, samples}: the element's state every 50 ms and the player's bar
// at each change, from the click until the element has played the step's share of the recording
// (or, paused, for the step's time); then {finished}.
constexpr std::string_view kNoteAudioScript = R"js(
if (window.__VELKA_BRIDGE__ && !window.__velkaNoteAudioCheck) {
  window.__velkaNoteAudioCheck = true;
  (async () => {
    const harness = await import("/gui-harness/upload-harness.js");
    const { until, button, report } = harness;
    const byTestId = (id) => document.querySelector(`[data-testid="${id}"]`);
    const go = (path) => {
      history.pushState(null, "", path);
      dispatchEvent(new PopStateEvent("popstate"));
    };
    const found = (name) => until(() => button(name), name);
    const titled = (title) => until(() => document.querySelector(`button[title="${title}"]`), title);
    const audio = () => byTestId("note-audio");
    const nextSample = () => new Promise((resolve) => setTimeout(resolve, 50));
    const playerSample = (bar) => {
      const element = audio();
      return {
        bar, at: Date.now(), time: element.currentTime, paused: element.paused, rate: element.playbackRate,
        duration: element.duration, source: element.src.slice(0, 5),
        fill: parseFloat(byTestId("player-fill").style.width), shown: byTestId("player-position").textContent,
      };
    };
    // Every change of the player's bar (of a known length) as it is drawn.
    const watchBar = (samples) => {
      let last = byTestId("player-fill")?.style.width;
      const observer = new MutationObserver(() => {
        const fill = byTestId("player-fill")?.style.width;
        if (fill === last || !audio() || !Number.isFinite(audio().duration)) return;
        last = fill;
        samples.push(playerSample(true));
      });
      observer.observe(document.body, { subtree: true, childList: true, attributeFilter: ["style"] });
      return observer;
    };
    const elementState = () => {
      const { currentTime, paused, ended, seeking, readyState, networkState, duration } = audio();
      return JSON.stringify({ currentTime, paused, ended, seeking, readyState, networkState, duration });
    };
    // Clicks `control` (a button or a function), then samples the element every 50 ms and the bar
    // as it changes, until the element has played `seconds` of its recording (or, with `paused`,
    // for `seconds` after the click), and reports the samples.
    const step = async (kind, phase, control, seconds, { paused = false, sample = () => playerSample(false),
                                                           bar = true } = {}) => {
      const samples = [];
      const observer = bar && watchBar(samples);
      const clicked = Date.now();
      if (typeof control === "function") await control();
      else (await control).click();
      let played = 0;
      let last = null;
      for (;;) {
        const taken = sample();
        samples.push(taken);
        if (paused ? taken.at - clicked >= seconds * 1000 : played >= seconds) break;
        if (!taken.paused && last && !last.paused) played += Math.max(0, taken.time - last.time);
        last = taken;
        if (taken.at - clicked > 20_000) {
          throw new Error(`${kind} ${phase}: not playing on: ${JSON.stringify(taken)} ${elementState()}`);
        }
        await nextSample();
      }
      if (observer) observer.disconnect();
      samples.sort((a, b) => a.at - b.at);
      await report("phase", { kind, phase, clicked, samples });
    };
    const theEnd = () => until(() => audio().paused && button("Play"), "the end", 20_000)
      .catch((error) => { throw new Error(`${error.message}: ${elementState()}`); });

    const playNote = async ([kind, noteId, lateStamp]) => {
      // By the list, so that the last note's player is gone.
      go("/");
      await until(() => !audio(), "the list");
      go("/notes/" + noteId);
      (await found("Capture")).click();
      await until(() => audio() && byTestId("player-length").textContent !== "00:00", "the length");

      await step(kind, "play", found("Play"), 1.5);
      await step(kind, "pause", found("Pause"), 0.6, { paused: true });
      const markerButton = until(() => [...byTestId("marker-row").querySelectorAll("button")]
        .find((candidate) => candidate.textContent.includes("Decision")), "the marker");
      await step(kind, "marker", markerButton, 1);
      await step(kind, "timestamp", found("Jump to 00:02"), 1);
      await theEnd();
      await step(kind, "ended", () => {}, 0.5, { paused: true });
      await step(kind, "replay", found("Play"), 1);
      (await found(lateStamp)).click();
      await theEnd();
      await step(kind, "start", found("Jump to 00:00"), 1);
      // Each speed asked as soon as the button shows the last one.
      const speed = await titled("Playback speed");
      const clickSpeeds = async (...speeds) => {
        for (const next of speeds) {
          speed.click();
          await until(() => speed.textContent === next, next);
        }
      };
      await step(kind, "faster", () => clickSpeeds("1.25x", "1.5x"), 1);
      await step(kind, "normal", () => clickSpeeds("2x", "0.5x", "0.75x", "1x"), 0.6);
      audio().pause();
    };

    // The crop dialog of the open note: a selection from 2 s to 5 s, played in a loop.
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
      const play = until(() => [...document.querySelectorAll('[role="dialog"] button')]
        .find((candidate) => candidate.getAttribute("aria-label") === "Play"), "the preview's Play");
      await step("crop", "preview", play, 3.5, { bar: false, sample: () => ({
        bar: false, at: Date.now(), time: preview.currentTime, paused: preview.paused, rate: preview.playbackRate }) });
      (await found("Cancel")).click();
    };

    try {
      await report("started", true);
      await harness.signInThroughForm(EMAIL, PASSWORD);
      for (const note of NOTES) await playNote(note);
      go("/");
      await until(() => !audio(), "the list");
      go("/notes/" + NOTES[0][1]);
      (await found("Capture")).click();
      await until(() => audio(), "the player");
      await cropPreview();
      await report("phase", { finished: true });
    } catch (error) {
      await report("phase", { finished: harness.failure(error) });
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

// ffmpeg's source of `seconds` of the rising tone from second `from`, at `rate`.
std::string pattern_input(double from, int seconds, int rate) {
  return fmt::format(
      "-f lavfi -i "
      "\"aevalsrc=exprs='0.5*sin(2*PI*({0}*(t+{2})+{1}*(t+{2})*(t+{2})))':s={3}:d={4}\"",
      kLowestHz, kHzPerSecond / 2, from, rate, seconds);
}

void run_ffmpeg(const std::string& arguments) {
  const std::string command = "ffmpeg -hide_banner -loglevel error -y " + arguments;
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The pattern's first `seconds` as the native encoder's Ogg Opus, made from a mono 16-bit 48 kHz
// take.
std::string native_ogg(const fs::path& folder, int seconds) {
  const fs::path wav = folder / fmt::format("take-{}.wav", seconds);
  run_ffmpeg(pattern_input(0, seconds, 48000) + " -ac 1 -c:a pcm_s16le '" + wav.string() + "'");
  const auto encoded = recording_opus::wav_to_ogg_opus(wav);
  EXPECT_TRUE(encoded) << encoded.error();
  return encoded ? read_bytes(encoded->path) : std::string();
}

// The pattern's seconds from kAsrStartsAt as a device records them: 80-byte Opus packets of 20 ms
// at 16 kHz, without Ogg.
std::string device_asr(const fs::path& folder) {
  const fs::path ogg = folder / "device.ogg";
  run_ffmpeg(pattern_input(kAsrStartsAt, kAsrSeconds, 16000) +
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

using WallTime = std::chrono::system_clock::time_point;

WallTime wall_time(double milliseconds) {
  return WallTime(std::chrono::duration_cast<WallTime::duration>(
      std::chrono::duration<double, std::milli>(milliseconds)));
}

double seconds_between(WallTime from, WallTime to) {
  return std::chrono::duration<double>(to - from).count();
}

// What the sink played at a moment: nothing, a moment of the pattern, or a sound that tells none.
struct Played {
  bool silent = false;
  std::optional<double> pattern_second;
};

class SinkHistory {
 public:
  explicit SinkHistory(std::vector<HeardBlock> blocks) : blocks_(std::move(blocks)) {}

  // What played at `at`, taking the pattern's moment from the nearest block within 40 ms that
  // holds a clear tone (one across a seek's jump holds two) and moving it on at `rate`. None when
  // the monitor heard nothing then.
  std::optional<Played> at(WallTime at, double rate) const {
    const auto block = std::find_if(blocks_.begin(), blocks_.end(),
                                    [&](const HeardBlock& heard) { return heard.end > at; });
    if (block == blocks_.end() || block->start > at) return std::nullopt;
    if (block->rms < kQuiet) return Played{.silent = true, .pattern_second = std::nullopt};
    std::optional<double> nearest;
    double nearest_distance = 0.04;
    for (auto near = block - std::min<std::ptrdiff_t>(2, block - blocks_.begin());
         near != blocks_.end() && near->start < at + 40ms; ++near) {
      if (!near->frequency || near->rms < kLoud) continue;
      const WallTime middle = near->start + (near->end - near->start) / 2;
      const double distance = std::abs(seconds_between(middle, at));
      if (distance > nearest_distance) continue;
      nearest_distance = distance;
      nearest = (*near->frequency - kLowestHz) / kHzPerSecond + seconds_between(middle, at) * rate;
    }
    return Played{.pattern_second = nearest};
  }

  // How far from `at` the sink played `second` of the pattern at `rate`, looking up to
  // `within` either side; none when it did not play it then.
  std::optional<double> distance_to(double second, WallTime at, double rate, double within) const {
    std::optional<double> nearest;
    for (const auto& block : blocks_) {
      const WallTime middle = block.start + (block.end - block.start) / 2;
      const double from_at = seconds_between(at, middle);
      if (std::abs(from_at) > within + 0.02 || !block.frequency || block.rms < kLoud) continue;
      const double block_second = (*block.frequency - kLowestHz) / kHzPerSecond;
      // The block, or the one beside it when that one holds no clear tone (at a start or a stop),
      // holds that moment.
      if (std::abs(block_second - second) > 0.03 * rate) continue;
      const double distance = std::abs(from_at + (second - block_second) / rate);
      if (!nearest || distance < *nearest) nearest = distance;
    }
    return nearest;
  }

  // Whether, within `within` either side of `at`, the sink played a moment of the pattern up to
  // `most` before `second` and then one up to `most` after it, skipping it.
  bool skipped_over(double second, WallTime at, double within, double most) const {
    std::optional<WallTime> before;
    for (const auto& block : blocks_) {
      if (std::abs(seconds_between(at, block.start)) > within || !block.frequency ||
          block.rms < kLoud) {
        continue;
      }
      const double block_second = (*block.frequency - kLowestHz) / kHzPerSecond;
      if (block_second < second && second - block_second <= most) before = block.start;
      if (before && block_second > second && block_second - second <= most) return true;
    }
    return false;
  }

  // The earliest moment of the pattern that played between `from` and `to`.
  std::optional<double> earliest_between(WallTime from, WallTime to) const {
    std::optional<double> earliest;
    for (const auto& block : blocks_) {
      if (block.start < from || block.end > to || !block.frequency || block.rms < kLoud) continue;
      const double second = (*block.frequency - kLowestHz) / kHzPerSecond;
      if (!earliest || second < *earliest) earliest = second;
    }
    return earliest;
  }

 private:
  std::vector<HeardBlock> blocks_;
};

// The element's state, or the player's bar as it was drawn.
struct Sample {
  json report;
  bool bar = false;
  WallTime at;
  // The element's position, or the one the bar shows.
  double position = 0;
  bool paused = false;
  double rate = 1;
};

struct Phase {
  std::string kind;
  std::string name;
  WallTime clicked;
  std::vector<Sample> samples;
  std::string what() const { return kind + " " + name; }
};

Phase phase_of(const json& report) {
  Phase phase{.kind = report.at("kind"),
              .name = report.at("phase"),
              .clicked = wall_time(report.at("clicked").get<double>()),
              .samples = {}};
  for (const auto& sample : report.at("samples")) {
    const bool bar = sample.at("bar").get<bool>();
    const double position =
        bar ? sample.at("fill").get<double>() / 100 * sample.at("duration").get<double>()
            : sample.at("time").get<double>();
    phase.samples.push_back({.report = sample,
                             .bar = bar,
                             .at = wall_time(sample.at("at").get<double>()),
                             .position = position,
                             .paused = sample.at("paused").get<bool>(),
                             .rate = sample.at("rate").get<double>()});
  }
  return phase;
}

// The pattern's second at the start of the recording that `sample` plays: the device's recording
// (a blob) starts at kAsrStartsAt, the native encoder's ones and the crop preview's clip of one at
// 0.
double pattern_offset(const Phase& phase, const Sample& sample) {
  return phase.kind != "crop" && sample.report.value("source", "") == "blob:" ? kAsrStartsAt : 0;
}

// The element's first sample playing the source it plays at the step's end (before it, the part
// of a merged note that the step left may still play), or none.
const Sample* resumed_sample(const Phase& phase) {
  const Sample* resumed = nullptr;
  std::string source;
  for (const auto& sample : phase.samples) {
    if (sample.bar) continue;
    const std::string sample_source = sample.report.value("source", "");
    if (sample_source != source) resumed = nullptr;
    source = sample_source;
    if (resumed == nullptr && !sample.paused) resumed = &sample;
  }
  return resumed;
}

// The position the bar showed when `sample` of the element was taken, if the element knew its
// length.
std::optional<double> bar_position(const Sample& sample) {
  if (sample.bar || !sample.report.contains("fill") || !sample.report.at("duration").is_number()) {
    return std::nullopt;
  }
  return sample.report.at("fill").get<double>() / 100 * sample.report.at("duration").get<double>();
}

// From the moment the element resumed, the sink plays the position of every playing sample of
// `phase` within kMostApart of the sample's moment: the element's own, the bar's as it is drawn,
// and (once the bar has been drawn since) the bar's when the element's was taken. The position
// moves on. Until the sound resumes, the position may move on from `resumed_at` (by default, the
// element's first one) by up to that much. Where the speed changes (`speed_changes`), the sink may
// skip the position by up to kSpeedChangeSkip.
void expect_position_follows_sound(const Phase& phase, const SinkHistory& sink,
                                   std::optional<double> resumed_at = std::nullopt,
                                   bool speed_changes = false) {
  const Sample* resumed = resumed_sample(phase);
  ASSERT_NE(resumed, nullptr) << phase.what() << ": never played";
  const double resumed_position = resumed_at.value_or(resumed->position);
  // The sink plays `position` within kMostApart of the sample's moment; or, while it plays
  // nothing, the position has moved on from where it resumed by less than that.
  const auto expect_heard = [&](const Sample& sample, double position, const char* whose) {
    const auto played = sink.at(sample.at, sample.rate);
    ASSERT_TRUE(played) << phase.what() << ": the monitor heard nothing at " << sample.report;
    if (played->silent && position - resumed_position <= kMostApart) return;
    const double second = pattern_offset(phase, sample) + position;
    EXPECT_TRUE(
        sink.distance_to(second, sample.at, sample.rate, kMostApart) ||
        (speed_changes && sink.skipped_over(second, sample.at, kMostApart, kSpeedChangeSkip)))
        << phase.what() << ": at " << whose << " " << position << " the sink played "
        << (played->silent           ? "nothing"
            : played->pattern_second ? fmt::format("second {:.3f}", *played->pattern_second)
                                     : "no clear tone")
        << " " << sample.report;
  };
  std::size_t playing = 0;
  double moved = 0;
  bool drawn = false;
  const Sample* last = resumed;
  for (const auto& sample : phase.samples) {
    if (sample.at < resumed->at) continue;
    if (!sample.bar) {
      // A preview that starts its selection again moves back.
      if (!sample.paused && !last->paused) moved += std::max(0.0, sample.position - last->position);
      last = &sample;
    }
    if (sample.paused) continue;
    if (sample.bar) {
      drawn = true;
      expect_heard(sample, sample.position, "the bar's drawn");
      continue;
    }
    ++playing;
    expect_heard(sample, sample.position, "the element's");
    if (const auto shown = bar_position(sample); drawn && shown) {
      expect_heard(sample, *shown, "the bar's shown");
    }
  }
  EXPECT_GE(playing, 5u) << phase.what();
  EXPECT_GT(moved, 0.5) << phase.what();
}

// The step played from `target` of the recording: the element's first position playing, and the
// earliest moment the sink played after the click.
void expect_played_from(const Phase& phase, const SinkHistory& sink, double target) {
  const Sample* first = resumed_sample(phase);
  ASSERT_NE(first, nullptr) << phase.what() << ": never played";
  EXPECT_GE(first->position, target - kMostApart) << phase.what() << ": " << first->report;
  const auto earliest = sink.earliest_between(phase.clicked, phase.samples.back().at);
  ASSERT_TRUE(earliest) << phase.what() << ": the sink played no tone";
  EXPECT_NEAR(*earliest, pattern_offset(phase, *first) + target, kMostApart) << phase.what();
}

// A paused step: the element's position stays, and the sink plays nothing but what was playing
// at `stopped_at` of the recording when it stopped; by the last sample it is silent.
void expect_stopped(const Phase& phase, const SinkHistory& sink, double stopped_at) {
  ASSERT_FALSE(phase.samples.empty()) << phase.what();
  const Sample* element = nullptr;
  for (const auto& sample : phase.samples) {
    EXPECT_TRUE(sample.paused) << phase.what() << ": " << sample.report;
    if (!sample.bar) {
      if (element != nullptr) {
        EXPECT_EQ(sample.position, element->position) << phase.what();
      }
      element = &sample;
    }
    const auto played = sink.at(sample.at, 1);
    ASSERT_TRUE(played) << phase.what() << ": the monitor heard nothing at " << sample.report;
    if (played->silent) continue;
    const double stopped = pattern_offset(phase, sample) + stopped_at;
    EXPECT_TRUE(played->pattern_second && std::abs(*played->pattern_second - stopped) <= kMostApart)
        << phase.what() << ": sound at " << sample.report;
  }
  const auto last = sink.at(phase.samples.back().at, 1);
  EXPECT_TRUE(last && last->silent) << phase.what();
}

// The time label shows the bar's position in whole seconds.
void expect_label_follows_bar(const Phase& phase) {
  for (const auto& sample : phase.samples) {
    if (!sample.bar) continue;
    const auto label = [](double seconds) {
      const int whole = static_cast<int>(std::max(0.0, seconds));
      return fmt::format("{:02}:{:02}", whole / 60, whole % 60);
    };
    const std::string shown = sample.report.at("shown");
    EXPECT_TRUE(shown == label(sample.position - 0.01) || shown == label(sample.position + 0.01))
        << phase.what() << ": " << sample.report;
  }
}

// From the first sample of the element at `rate`, every playing sample is at it, and the sink plays
// the pattern at `rate` times its speed.
void expect_played_at_rate(const Phase& phase, const SinkHistory& sink, double rate) {
  const auto at_rate =
      std::find_if(phase.samples.begin(), phase.samples.end(),
                   [&](const Sample& sample) { return !sample.bar && sample.rate == rate; });
  ASSERT_NE(at_rate, phase.samples.end()) << phase.what() << ": never at " << rate;
  std::vector<std::pair<WallTime, double>> heard;
  for (auto sample = at_rate; sample != phase.samples.end(); ++sample) {
    if (sample->paused) continue;
    EXPECT_EQ(sample->rate, rate) << phase.what() << ": " << sample->report;
    const auto played = sink.at(sample->at, sample->rate);
    if (played && played->pattern_second) heard.emplace_back(sample->at, *played->pattern_second);
  }
  ASSERT_GE(heard.size(), 2u) << phase.what();
  const double wall = seconds_between(heard.front().first, heard.back().first);
  ASSERT_GT(wall, 0.5) << phase.what();
  EXPECT_NEAR((heard.back().second - heard.front().second) / wall, rate, 0.15) << phase.what();
}

struct NotePlan {
  std::string kind;
  // Where the marker and "Jump to 00:02" land in the part that plays them, and the length of the
  // part that plays first.
  double marker_at = 0;
  double first_part_seconds = 0;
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
  const std::string asr = device_asr(home.path());
  if (HasFailure()) return;
  NoteSeeder seed(*standin, user);
  const std::string ogg_audio = seed.audio_file("native", ogg, false, kOggSeconds);
  const std::string asr_audio = seed.audio_file("device", asr, true, kAsrSeconds);
  const std::string part_audio = seed.audio_file("part", first_part, false, kPartSeconds);
  const json notes = json::array({
      json::array({"ogg", seed.note({ogg_audio}, kOggSeconds, 4), "Jump to 00:04"}),
      json::array({"asr", seed.note({asr_audio}, kAsrSeconds, 4), "Jump to 00:04"}),
      // Its marker lies 2 s into its second part.
      json::array({"merged", seed.note({part_audio, asr_audio}, kPartSeconds + kAsrSeconds, 6),
                   "Jump to 00:02"}),
  });
  if (HasFailure()) return;

  auto monitor = SinkMonitor::start("spk");
  ASSERT_TRUE(monitor) << monitor.error();
  const auto script =
      with_values(std::string(kNoteAudioScript),
                  {{"NOTES", notes}, {"EMAIL", kSeededEmail}, {"PASSWORD", kSeededPassword}});
  auto app = PageRun::start(VELKA_STANDIN_EXECUTABLE, home.path(), script);
  ASSERT_TRUE(app) << app.error();
  std::vector<Phase> phases;
  for (;;) {
    const auto report = app->report("phase", 120s);
    ASSERT_TRUE(report) << report.error();
    if (report->contains("finished")) {
      ASSERT_EQ(report->at("finished"), true) << report->dump();
      break;
    }
    phases.push_back(phase_of(*report));
  }
  ASSERT_EQ((*monitor)->error(), "");
  const SinkHistory sink((*monitor)->heard());
  const auto phase = [&](const std::string& kind, const std::string& name) {
    const auto found = std::find_if(phases.begin(), phases.end(), [&](const Phase& candidate) {
      return candidate.kind == kind && candidate.name == name;
    });
    EXPECT_NE(found, phases.end()) << kind << " " << name;
    return found == phases.end() ? Phase{} : *found;
  };

  for (const NotePlan& plan : {NotePlan{"ogg", 4, kOggSeconds}, NotePlan{"asr", 4, kAsrSeconds},
                               NotePlan{"merged", 2, kPartSeconds}}) {
    SCOPED_TRACE(plan.kind);
    for (const auto& [name, from] :
         std::vector<std::pair<std::string, double>>{{"play", 0},
                                                     {"marker", plan.marker_at},
                                                     {"timestamp", 2},
                                                     {"replay", 0},
                                                     {"start", 0}}) {
      const Phase played = phase(plan.kind, name);
      expect_played_from(played, sink, from);
      // The speed changes as "start" ends.
      expect_position_follows_sound(played, sink, from, name == "start");
      expect_label_follows_bar(played);
    }
    const Phase paused = phase(plan.kind, "pause");
    const auto element_paused = std::find_if(paused.samples.begin(), paused.samples.end(),
                                             [](const Sample& sample) { return !sample.bar; });
    ASSERT_NE(element_paused, paused.samples.end());
    expect_stopped(paused, sink, element_paused->position);
    expect_stopped(phase(plan.kind, "ended"), sink, plan.first_part_seconds);

    for (const auto& [name, rate] : {std::pair{"faster", 1.5}, std::pair{"normal", 1.0}}) {
      const Phase changed = phase(plan.kind, name);
      expect_position_follows_sound(changed, sink, std::nullopt, true);
      expect_label_follows_bar(changed);
      expect_played_at_rate(changed, sink, rate);
    }
  }

  // The preview plays the selection from 2 s to 5 s, and from 2 s again at its end.
  const Phase preview = phase("crop", "preview");
  expect_played_from(preview, sink, 2);
  expect_position_follows_sound(preview, sink, 2);
  bool looped = false;
  for (std::size_t at = 0; at < preview.samples.size(); ++at) {
    EXPECT_GE(preview.samples[at].position, 2 - kMostApart) << preview.samples[at].report;
    EXPECT_LE(preview.samples[at].position, 5 + kMostApart) << preview.samples[at].report;
    if (at > 0 && preview.samples[at].position < preview.samples[at - 1].position) looped = true;
  }
  EXPECT_TRUE(looped);
}

}  // namespace
}  // namespace velka::test
