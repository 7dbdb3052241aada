// The stand-in build of the application under an X display, against the hosted-service stand-in:
// a page script in its main window compresses a take's WAV through the real bridge and uploads a
// 13 MiB file from the recordings folder with the resumable transport, its chunks read by the
// native reader; the stored object is the file, byte for byte.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <random>

#include "shell/shell_test_support.h"
#include "velka_standin/page_run.h"
#include "velka_standin/standin_service.h"

namespace velka::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::size_t kFileBytes = 13 * 1024 * 1024;
constexpr int kWavRate = 48000;

// Signs in, compresses WAV_PATH, uploads FILE_PATH and reports the outcome under "result".
constexpr std::string_view kUploadScript = R"js(
if (window.__VELKA_BRIDGE__ && !window.__velkaUploadCheck) {
  window.__velkaUploadCheck = true;
  (async () => {
    const harness = await import("/gui-harness/upload-harness.js");
    await harness.report("started", true);
    try {
      const signIn = await harness.serviceClient.auth.signInWithPassword({
        email: "ada@example.com",
        password: "correct-horse",
      });
      if (signIn.error) throw signIn.error;
      const compressed = await harness.compressForUpload(WAV_PATH);
      const path = FILE_PATH;
      const size = await __VELKA_BRIDGE__.invoke("recording_file_size", { path });
      const objectPath = signIn.data.user.id + "/gui-check/recording.ogg";
      const progress = [];
      const { mime } = harness.mimeForPath(path);
      await harness.uploadFileResumable(path, size, objectPath, mime, (f) => progress.push(f));
      await harness.report("result", { objectPath, size, progress, compressed });
    } catch (error) {
      await harness.report("result", { error: String(error && error.message ? error.message : error) });
    }
  })();
}
)js";

std::string random_bytes(std::size_t count) {
  std::mt19937_64 random(20);
  std::string bytes(count, '\0');
  for (auto& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// One second of a 440 Hz tone: a mono 16-bit 48 kHz WAV, as a take is written.
std::string tone_wav() {
  std::string samples;
  for (int i = 0; i < kWavRate; ++i) {
    const auto value = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 440 * i / kWavRate));
    samples.push_back(static_cast<char>(value & 0xff));
    samples.push_back(static_cast<char>((value >> 8) & 0xff));
  }
  std::string header;
  const auto put = [&header](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) header.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  };
  header += "RIFF";
  put(36 + samples.size(), 4);
  header += "WAVEfmt ";
  put(16, 4);
  put(1, 2);  // PCM
  put(1, 2);  // mono
  put(kWavRate, 4);
  put(kWavRate * 2, 4);  // bytes per second
  put(2, 2);             // block align
  put(16, 2);            // bits per sample
  header += "data";
  put(samples.size(), 4);
  return header + samples;
}

TEST(StandinBuild, UploadsAFileFromTheRecordingsFolderThroughTheRealBridge) {
  const auto address = standin_address(VELKA_STANDIN_EXECUTABLE);
  ASSERT_TRUE(address) << address.error();
  auto standin =
      StandinService::start(VELKA_SOURCE_DIR, *address, {"ada@example.com:correct-horse"});
  ASSERT_TRUE(standin) << standin.error();

  TempHome home;
  const fs::path recordings = home.path() / "data/com.quillmoor.velka/recordings";
  fs::create_directories(recordings);
  const fs::path file = recordings / "imported-talk.ogg";
  // Not named as a take: once signed in, the main window's start-up sweep removes take files that
  // no pending recording names.
  const fs::path wav = recordings / "gui-check-take.wav";
  const std::string bytes = random_bytes(kFileBytes);
  write_bytes(file, bytes);
  write_bytes(wav, tone_wav());
  const auto script = with_values(std::string(kUploadScript),
                                  {{"FILE_PATH", file.string()}, {"WAV_PATH", wav.string()}});
  auto app = PageRun::start(VELKA_STANDIN_EXECUTABLE, home.path(), script);
  ASSERT_TRUE(app) << app.error();
  const auto result = app->report("result", 240s);
  ASSERT_TRUE(result) << result.error();
  ASSERT_FALSE(result->contains("error")) << result->dump();

  EXPECT_EQ(result->at("size"), kFileBytes);
  const auto& progress = result->at("progress");
  ASSERT_EQ(progress.size(), 3u) << progress.dump();
  EXPECT_NEAR(progress[0].get<double>(), 6.0 / 13, 1e-9);
  EXPECT_NEAR(progress[1].get<double>(), 12.0 / 13, 1e-9);
  EXPECT_EQ(progress[2].get<double>(), 1.0);
  const auto stored =
      standin->control_get("/objects/audio/" + result->at("objectPath").get<std::string>());
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_EQ(stored->size(), bytes.size());
  EXPECT_TRUE(*stored == bytes) << "the stored object differs from the file";

  const auto& compressed = result->at("compressed");
  const fs::path ogg = recordings / "gui-check-take.ogg";
  EXPECT_EQ(compressed.at("filePath"), ogg.string());
  EXPECT_EQ(compressed.at("sampleRate"), kWavRate);
  EXPECT_EQ(compressed.at("mime"), "audio/ogg");
  EXPECT_EQ(compressed.at("fileSize"), fs::file_size(ogg));
  EXPECT_EQ(read_bytes(ogg).substr(0, 4), "OggS");
  EXPECT_FALSE(fs::exists(wav)) << "the engine deletes the WAV after a successful encode";
}

}  // namespace
}  // namespace velka::test
