// Quitting while a take is armed, from the tray or by a signal (a logout's SIGTERM, Ctrl+C, a
// closed terminal): the take is stopped and its file finalised, and the exit hook runs, before the
// application ends with code 0.
#include <gtest/gtest.h>

#include <csignal>

#include "base/manual_clock.h"
#include "framework/headless/runner.h"
#include "lib/quit_flag.h"
#include "lib/tray.h"
#include "lib/window_policy.h"
#include "platform/fake/fake_audio_input.h"
#include "recording/recording_manager.h"
#include "recording/test_support.h"
#include "support/default_quit_signals.h"

namespace velka::lib {
namespace {

using framework::headless::HeadlessBackend;
using framework::headless::Runner;

// The application with a tray, the window policy and a take of 50 blocks armed.
class QuitWithATake : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept by the test as well as by the manager, so that blocks can be fed in by hand once the
    // take has started.
    auto input = std::make_shared<platform::fake::FakeAudioInput>();
    manager = recording::RecordingManager::create(
        recording::RecordingEnvironment{input, std::make_shared<base::ManualClock>(), {}, {}});
    framework::Builder builder;
    builder.manage(manager);
    builder.manage(std::make_shared<QuitFlag>());
    builder.setup([](const framework::AppHandle& app) { ASSERT_TRUE(build_tray(app)); });
    builder.on_window_event(on_window_event);
    // Records what holds at the moment the hook runs. By then the quit flag must be set and the
    // recording over.
    builder.on_exit([this](const framework::AppHandle& app) {
      exit_hook_saw_recording = manager->recording_active()->load();
      exit_hook_saw_quit_flag = app.try_state<QuitFlag>()->quitting.load();
    });
    framework::Context context;
    context.config.identifier = "com.example.velka-test";
    auto backend = std::make_unique<HeadlessBackend>();
    // The backend moves into the application below, so its address is taken first. It may be used
    // as long as the runner keeps the application.
    headless = backend.get();
    auto app = builder.build(std::move(context), std::move(backend));
    ASSERT_TRUE(app);
    runner.emplace(std::move(*app), *headless);

    // The take starts after the application is built. Blocks delivered before this point would not
    // belong to it.
    ASSERT_TRUE(manager->start([](const std::string&, const std::string&) {}, dir.path(), false));
    const std::vector<float> block(480, 0.25f);
    // 50 blocks of 480 samples are 24000 samples, or 48000 bytes at 16 bits each.
    for (int i = 0; i < 50; ++i) input->deliver(std::span<const float>(block));
  }

  // The one take of the folder, finished: its header counts every sample written.
  void expect_finished_take(const std::string& log) {
    EXPECT_FALSE(manager->recording_active()->load());
    std::vector<std::filesystem::path> takes;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      takes.push_back(entry.path());
    }
    ASSERT_EQ(takes.size(), 1u);
    const auto wav = recording::testing::read_wav(takes[0]);
    EXPECT_EQ(wav.data_size, 50u * 480 * 2);
    // A header left from the start of the take would declare fewer bytes than the file holds. Here
    // both must agree: 48000 bytes of sound and 48044 in all.
    EXPECT_EQ(wav.file_bytes, 44u + wav.data_size) << "the header counts every sample written";
    EXPECT_NE(log.find("[Recording] Take finished before exit: " + takes[0].string()),
              std::string::npos)
        << log;
    EXPECT_FALSE(exit_hook_saw_recording);
    EXPECT_TRUE(exit_hook_saw_quit_flag);
  }

  // Members are destroyed from the last to the first, so the runner and its application go before
  // the manager and the folder with the take.
  recording::testing::TempDir dir;
  std::shared_ptr<recording::RecordingManager> manager;
  HeadlessBackend* headless = nullptr;
  std::optional<Runner> runner;
  // Both flags start with the value the test rejects, so an exit hook that never runs fails it
  // too.
  bool exit_hook_saw_recording = true;
  bool exit_hook_saw_quit_flag = false;
};

TEST_F(QuitWithATake, TheTraysQuitFinishesTheTakeBeforeTheProcessEnds) {
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(headless->choose_tray_item(std::string(kTrayId), "tray_quit"));
  EXPECT_EQ(runner->wait_for_exit(), 0);
  expect_finished_take(::testing::internal::GetCapturedStdout());
}

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second Test base
// beside the one from QuitWithATake.
class QuitSignal : public QuitWithATake, public ::testing::WithParamInterface<int> {};

TEST_P(QuitSignal, QuitsAsTheTraysQuitDoes) {
  const test_support::DefaultQuitSignals defaults;
  // Must be in place before the raise below, as the default action of a signal such as SIGTERM
  // would end the test program itself.
  ASSERT_TRUE(quit_on_signals(runner->app()));
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(::raise(GetParam()), 0);
  EXPECT_EQ(runner->wait_for_exit(), 0);
  const std::string log = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("[App] " + framework::quit_signal_name(GetParam()) + " received — quitting"),
            std::string::npos)
      << log;
  expect_finished_take(log);
}

INSTANTIATE_TEST_SUITE_P(EachQuitSignal, QuitSignal, ::testing::ValuesIn(framework::kQuitSignals),
                         [](const auto& info) {
                           // Drops the first three characters, so SIGTERM gives the test name
                           // TERM.
                           return framework::quit_signal_name(info.param).substr(3);
                         });

}  // namespace
}  // namespace velka::lib
