// Quitting from the tray while a take is armed: the take is stopped and its file finalised before
// the application ends.
#include <gtest/gtest.h>

#include "base/manual_clock.h"
#include "framework/headless/runner.h"
#include "lib/quit_flag.h"
#include "lib/tray.h"
#include "lib/window_policy.h"
#include "platform/fake/fake_audio_input.h"
#include "recording/recording_manager.h"
#include "recording/test_support.h"

namespace velka::lib {
namespace {

using framework::headless::HeadlessBackend;
using framework::headless::Runner;

TEST(QuitWithATake, StopsAndFinalisesTheTakeBeforeTheProcessEnds) {
  recording::testing::TempDir dir;
  auto input = std::make_shared<platform::fake::FakeAudioInput>();
  auto clock = std::make_shared<base::ManualClock>();
  auto manager =
      recording::RecordingManager::create(recording::RecordingEnvironment{input, clock, {}, {}});

  framework::Builder builder;
  builder.manage(manager);
  builder.manage(std::make_shared<QuitFlag>());
  builder.setup([](const framework::AppHandle& app) { ASSERT_TRUE(build_tray(app)); });
  builder.on_window_event(on_window_event);
  framework::Context context;
  context.config.identifier = "com.example.velka-test";
  auto backend = std::make_unique<HeadlessBackend>();
  HeadlessBackend& headless = *backend;
  auto app = builder.build(std::move(context), std::move(backend));
  ASSERT_TRUE(app);
  Runner runner(std::move(*app), headless);

  ASSERT_TRUE(manager->start([](const std::string&, const std::string&) {}, dir.path(), false));
  const std::vector<float> block(480, 0.25f);
  for (int i = 0; i < 50; ++i) input->deliver(std::span<const float>(block));

  testing::internal::CaptureStdout();
  ASSERT_TRUE(headless.choose_tray_item(std::string(kTrayId), "tray_quit"));
  EXPECT_EQ(runner.wait_for_exit(), 0);
  const std::string out = testing::internal::GetCapturedStdout();

  EXPECT_FALSE(manager->recording_active()->load());
  std::vector<std::filesystem::path> takes;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    takes.push_back(entry.path());
  }
  ASSERT_EQ(takes.size(), 1u);
  const auto wav = recording::testing::read_wav(takes[0]);
  EXPECT_GT(wav.data_size, 0u);
  EXPECT_EQ(wav.file_bytes, 44u + wav.data_size) << "the header counts every sample written";
  EXPECT_NE(out.find("[Recording] Take finished before exit: " + takes[0].string()),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace velka::lib
