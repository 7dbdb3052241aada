// The stand-in build of the application under an X display, against the hosted-service stand-in:
// a page script makes two notes, one of an Ogg Opus file from the native encoder and one of a
// device recording (raw 80-byte Opus packets, ".asr"), opens each in the note page and plays it
// in WebKitGTK (the device audio from a blob); the player shows the element's length when it
// tells one, else the recorded one.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "shell/shell_test_support.h"
#include "velka_standin/page_run.h"
#include "velka_standin/standin_service.h"

namespace velka::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kSeconds = 3;

// Signs in, makes the two notes, opens each one's Capture tab, plays it and reports what the
// player shows under "ogg" and "asr".
constexpr std::string_view kNoteAudioScript = R"js(
if (window.__VELKA_BRIDGE__ && !window.__velkaNoteAudioCheck) {
  window.__velkaNoteAudioCheck = true;
  (async () => {
    const harness = await import("/gui-harness/upload-harness.js");
    const { serviceClient, until, button } = harness;
    const makeNote = async (filePath, size, objectPath, source) => {
      await harness.uploadFileResumable(filePath, size, objectPath, "audio/ogg", () => {});
      const { data, error } = await serviceClient.functions.invoke("create-note-from-upload", {
        body: { storagePath: objectPath, source, durationSec: SECONDS, fileSizeBytes: size, mimeType: "audio/ogg",
                recordedAt: new Date().toISOString(), createdVia: "desktop" },
      });
      if (error) throw error;
      return data.noteId;
    };
    const play = async (noteId) => {
      const go = (path) => {
        history.pushState(null, "", path);
        dispatchEvent(new PopStateEvent("popstate"));
      };
      // By the list, so that the last note's player is gone.
      go("/");
      await until(() => !document.querySelector('[data-testid="note-audio"]'), "the list");
      go("/notes/" + noteId);
      (await until(() => button("Capture"), "the note page")).click();
      const audio = await until(() => document.querySelector('[data-testid="note-audio"]'), "the player");
      await until(() => {
        const text = document.querySelector('[data-testid="player-length"]')?.textContent;
        return text && text !== "00:00" && text;
      }, "the length");
      (await until(() => button("Play"), "Play")).click();
      await until(() => audio.currentTime > 0.3, "playback");
      const shown = {
        length: document.querySelector('[data-testid="player-length"]').textContent,
        duration: audio.duration, source: audio.currentSrc.slice(0, 5), played: audio.currentTime,
      };
      audio.pause();
      return shown;
    };
    try {
      await harness.report("started", true);
      // The page signs in through its form; the harness's own client signs in for the uploads.
      await harness.signInThroughForm("ada@example.com", "correct-horse");
      const { user } = await harness.signIn("ada@example.com", "correct-horse");
      const compressed = await harness.compressForUpload(WAV_PATH);
      const oggNote = await makeNote(compressed.filePath, compressed.fileSize,
                                     user.id + "/gui-audio/recording.ogg", "upload");
      const asrSize = await __VELKA_BRIDGE__.invoke("recording_file_size", { path: ASR_PATH });
      const asrNote = await makeNote(ASR_PATH, asrSize, user.id + "/gui-device/recording.asr", "ble");
      for (const [kind, noteId] of [["ogg", oggNote], ["asr", asrNote]]) {
        await harness.report(kind, await play(noteId).catch(harness.failure));
      }
    } catch (error) {
      await harness.report("ogg", harness.failure(error));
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

// Makes `wav` (a mono 16-bit 48 kHz take) and `asr` (80-byte Opus packets of 20 ms) of a tone.
void make_test_audio(const fs::path& folder, const fs::path& wav, const fs::path& asr) {
  const auto tone = [](int rate) {
    return "-f lavfi -i sine=frequency=440:sample_rate=" + std::to_string(rate) +
           ":duration=" + std::to_string(kSeconds);
  };
  const fs::path device = folder / "device.ogg";
  const std::string command =
      "ffmpeg -hide_banner -loglevel error -y " + tone(48000) + " -ac 1 -c:a pcm_s16le '" +
      wav.string() + "' && ffmpeg -hide_banner -loglevel error -y " + tone(16000) +
      " -ac 1 -c:a libopus -b:a 32k -vbr off -frame_duration 20 -f ogg '" + device.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string packets = raw_packets(read_bytes(device));
  // 50 packets a second, and one more for the encoder's delay.
  ASSERT_EQ(packets.size() % 80, 0u);
  ASSERT_GE(packets.size(), kSeconds * 50 * 80u);
  write_bytes(asr, packets);
}

TEST(StandinBuild, PlaysTheNoteAudioOfTheNativeEncoderAndOfADeviceInWebKit) {
  auto standin =
      StandinService::start_for(VELKA_STANDIN_EXECUTABLE, VELKA_SOURCE_DIR, {kSeededUser});
  ASSERT_TRUE(standin) << standin.error();

  TempHome home;
  const fs::path recordings = home.path() / "data/com.quillmoor.velka/recordings";
  fs::create_directories(recordings);
  // Not named as takes: the start-up sweep removes take files that no pending recording names.
  const fs::path wav = recordings / "gui-note-take.wav";
  const fs::path asr = recordings / "gui-device.asr";
  make_test_audio(home.path(), wav, asr);
  if (HasFatalFailure()) return;
  const auto script =
      with_values(std::string(kNoteAudioScript),
                  {{"WAV_PATH", wav.string()}, {"ASR_PATH", asr.string()}, {"SECONDS", kSeconds}});
  auto app = PageRun::start(VELKA_STANDIN_EXECUTABLE, home.path(), script);
  ASSERT_TRUE(app) << app.error();

  for (const char* kind : {"ogg", "asr"}) {
    const auto shown = app->report(kind, 240s);
    ASSERT_TRUE(shown) << shown.error();
    ASSERT_FALSE(shown->contains("error")) << kind << ": " << shown->dump();
    // The element's own length once it tells one, else the recorded one: WebKitGTK here often
    // reports 0 for an Ogg Opus stream, streamed or wrapped in a blob.
    const double duration =
        shown->at("duration").is_number() ? shown->at("duration").get<double>() : 0;
    const int whole = duration > 0 ? static_cast<int>(duration) : kSeconds;
    EXPECT_EQ(shown->at("length"), fmt::format("00:{:02}", whole)) << kind << " " << shown->dump();
    EXPECT_GT(shown->at("played").get<double>(), 0.3) << kind;
    EXPECT_EQ(shown->at("source"), std::string(kind) == "asr" ? "blob:" : "http:") << kind;
  }
}

}  // namespace
}  // namespace velka::test
