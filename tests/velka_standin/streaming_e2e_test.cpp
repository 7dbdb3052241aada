// The stand-in build under an X display records the test microphone's 440 Hz tone while a page
// script streams a session to the stand-in's streaming service from the native PCM feed: the
// service receives frames of 100 ms, about ten a second, that hold the tone; `finalize` ends the
// session "closed".
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "base/base64.h"
#include "shell/shell_test_support.h"
#include "support/pulse_test_support.h"
#include "velka_standin/page_run.h"
#include "velka_standin/standin_service.h"

namespace velka::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Runs one streaming session from end to end and judges it from both sides. The test starts the
// service, then the tone, then the app with the page script. The script's report gives the states
// the session passed through, and the service's record of its connections gives what arrived;
// samples_of turns that record's frames back into samples for the tone check. The service is
// queried only after the script has reported, when finalize has returned.
constexpr std::size_t kFrameBytes = 3200;
// At this rate, 16-bit mono samples take 32000 bytes a second, so a frame of 3200 bytes is 1600
// samples, or 100 ms.
constexpr double kFeedRate = 16000;

// Signs in, opens a session on the PCM feed once the signed-in shell is up, records for STREAM_MS
// and finalizes.
constexpr std::string_view kStreamScript = R"js(
if (window.__VELKA_BRIDGE__ && !window.__velkaStreamCheck) {
  window.__velkaStreamCheck = true;
  const invoke = (cmd, args) => __VELKA_BRIDGE__.invoke(cmd, args);
  (async () => {
    const harness = await import("/gui-harness/streaming-harness.js");
    await harness.report("started", true);
    try {
      const signIn = await harness.serviceClient.auth.signInWithPassword({
        email: "ada@example.com",
        password: "correct-horse",
      });
      if (signIn.error) throw signIn.error;
      // The signed-in shell mounts with the session and discards any leftover take as it does;
      // the take starts after that.
      for (const end = Date.now() + 30000; !document.querySelector('[data-page="NotesListPage"]'); ) {
        if (Date.now() > end) throw new Error("the signed-in shell did not mount");
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      await new Promise((resolve) => setTimeout(resolve, 1000));
      const session = harness.streamingSessionFactory.create({
        source: new harness.BackendPcmAudioSource(),
      });
      const states = [];
      session.onEvent((event) => event.kind === "state" && states.push(event.state));
      await session.open();
      await invoke("start_recording", { captureSystemAudio: false });
      await new Promise((resolve) => setTimeout(resolve, STREAM_MS));
      await session.finalize();
      await invoke("discard_recording");
      await harness.report("result", { state: session.currentState(), states });
    } catch (error) {
      const message = String(error && error.message ? error.message : error);
      await harness.report("result", { error: message });
    }
  })();
}
)js";

// The frames' samples as floats, from the whole frames only.
std::vector<float> samples_of(const json& frames) {
  std::vector<float> samples;
  for (const auto& frame : frames) {
    const auto bytes = base::base64_decode(frame.at("b64").get<std::string>());
    // A frame that does not decode adds no samples, so the result can be shorter than the frame
    // count suggests.
    if (!bytes) continue;
    for (std::size_t i = 0; i + 1 < bytes->size(); i += 2) {
      // Through unsigned bytes, because a negative char would sign-extend and overwrite the high
      // byte in the OR below.
      const auto low = static_cast<std::uint8_t>((*bytes)[i]);
      const auto high = static_cast<std::uint8_t>((*bytes)[i + 1]);
      // Little-endian pairs scaled to -1 up to just under 1: bytes 00 C0 give 0xC000, which is
      // -16384 as a signed value, or -0.5.
      samples.push_back(static_cast<std::int16_t>(low | (high << 8)) / 32768.0f);
    }
  }
  return samples;
}

TEST(StandinBuildStreaming, StreamsTheMicrophonesToneFromTheNativeFeed) {
  const auto address = standin_address(VELKA_STANDIN_EXECUTABLE);
  ASSERT_TRUE(address) << address.error();
  // The account has to match the email and password in the script, or the sign-in fails.
  auto standin =
      StandinService::start(VELKA_SOURCE_DIR, *address, {"ada@example.com:correct-horse"});
  ASSERT_TRUE(standin) << standin.error();

  // Locals are destroyed in reverse order, so the app goes first, then the player, then the home
  // that holds the tone's file.
  TempHome home;
  testing::Player tone(testing::make_tone(home.path(), 440, 60.0), "mic");
  const int stream_ms = 3000;
  auto app = PageRun::start(VELKA_STANDIN_EXECUTABLE, home.path(),
                            with_values(std::string(kStreamScript), {{"STREAM_MS", stream_ms}}));
  ASSERT_TRUE(app) << app.error();
  // The script reports a caught error under this same key, so its failure arrives here without
  // waiting out the timeout.
  const auto result = app->report("result", 120s);
  ASSERT_TRUE(result) << result.error();
  ASSERT_FALSE(result->contains("error")) << result->dump();
  EXPECT_EQ(result->at("state"), "closed");
  EXPECT_EQ(result->at("states"),
            json({"connecting", "ready", "streaming", "finalizing", "closed"}));

  const auto listed = standin->control_get("/stream-connections");
  ASSERT_TRUE(listed) << listed.error();
  const auto connections = json::parse(*listed);
  // Fatal, because the index below is unchecked on a const array; a second connection would also
  // fail here.
  ASSERT_EQ(connections.size(), 1u) << connections.dump();
  const auto& connection = connections[0];
  EXPECT_TRUE(connection.at("authorized").get<bool>());
  EXPECT_EQ(connection.at("query").at("encoding"), "pcm_s16le");
  EXPECT_EQ(connection.at("query").at("sample_rate"), "16000");
  EXPECT_EQ(connection.at("controls").size(), 2u);
  EXPECT_EQ(connection.at("controls")[0].at("message").at("type"), "ForceEndpoint");
  EXPECT_EQ(connection.at("controls")[1].at("message").at("type"), "Terminate");
  EXPECT_EQ(connection.at("closed").at("code"), 1000);

  const auto& frames = connection.at("frames");
  // 3000 ms at ten a second is about 30 frames, so half of that is enough. It also keeps front,
  // back and the rate's divisor meaningful.
  ASSERT_GE(frames.size(), 15u) << "about ten frames a second for " << stream_ms << " ms";
  for (const auto& frame : frames) EXPECT_EQ(frame.at("size"), kFrameBytes);
  const double span_s =
      (frames.back().at("atMs").get<double>() - frames.front().at("atMs").get<double>()) / 1000;
  // Frames bound one interval fewer than their number: 31 frames spanning 3 s give 30 / 3 = 10 a
  // second.
  const double rate = static_cast<double>(frames.size() - 1) / span_s;
  EXPECT_GT(rate, 7.0) << frames.size() << " frames in " << span_s << " s";
  EXPECT_LT(rate, 13.0) << frames.size() << " frames in " << span_s << " s";
  // All frames are joined first, so the tone is measured over the whole session.
  const double share = testing::tone_share(samples_of(frames), 440, kFeedRate);
  EXPECT_GT(share, 0.5);
  RecordProperty("frames", static_cast<int>(frames.size()));
  RecordProperty("frames_per_second", std::to_string(rate));
  RecordProperty("tone_share_440hz", std::to_string(share));
}

}  // namespace
}  // namespace velka::test
