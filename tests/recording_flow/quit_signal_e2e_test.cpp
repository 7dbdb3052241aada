// The system asks the desktop program to quit while it records, as a logout does with SIGTERM: in
// the stand-in build under an X display, with a PulseAudio server of the test's own whose
// microphone hears a tone, the page starts a take and the program is sent SIGTERM two seconds
// later. It quits as the tray's Quit does: it ends with code 0, the take's file is finished with a
// header that counts every sample and holds the whole time recorded, and the activity store is
// closed (no -wal file is left).
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <vector>

#include "recording/test_support.h"
#include "shell/shell_test_support.h"
#include "support/default_quit_signals.h"
#include "velka_standin/page_run.h"

namespace velka::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::string_view kStartScript = R"js(
if (window.__VELKA_BRIDGE__ && !window.__velkaTake) {
  window.__velkaTake = true;
  (async () => {
    const { report, failure } = await import("/gui-harness/upload-harness.js");
    try {
      await window.__VELKA_BRIDGE__.invoke("start_recording", {});
      await report("recording", true);
    } catch (error) {
      await report("recording", failure(error));
    }
  })();
}
)js";

// The files under `folder` whose names end with `suffix`.
std::vector<fs::path> files_ending(const fs::path& folder, std::string_view suffix) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().filename().string().ends_with(suffix)) {
      found.push_back(entry.path());
    }
  }
  return found;
}

TEST(QuitSignal, SigtermDuringATakeFinishesTheTakeAndClosesTheStore) {
  const test_support::DefaultQuitSignals defaults;  // the program inherits them
  TempHome home;
  auto tone =
      ChildProcess::start({"/usr/bin/ffmpeg", "-nostdin", "-loglevel", "error", "-re", "-f",
                           "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=120",
                           "-ac", "1", "-f", "pulse", "-device", "mic", "velka-e2e-tone"},
                          home.path());
  ASSERT_TRUE(tone) << tone.error();

  auto run = PageRun::start(VELKA_STANDIN_EXECUTABLE, home.path(), std::string(kStartScript));
  ASSERT_TRUE(run) << run.error();
  const auto recording = run->report("recording", 120s);
  ASSERT_TRUE(recording) << recording.error();
  ASSERT_EQ(*recording, true) << recording->dump();
  const auto started = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - started < 2s) (void)run->process().next_line(100ms);
  ASSERT_FALSE(files_ending(home.path(), ".db-wal").empty())
      << "precondition: the open activity store has a -wal file";

  const auto ended = std::chrono::steady_clock::now();
  const int status = run->process().terminate();  // SIGTERM; SIGKILL only after 10 s
  while (run->process().next_line(1s)) {
  }
  const std::string& log = run->process().transcript();
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << log;
  EXPECT_EQ(WEXITSTATUS(status), 0) << log;
  EXPECT_NE(log.find("[App] SIGTERM received — quitting"), std::string::npos) << log;

  const auto takes = files_ending(home.path(), ".wav");
  ASSERT_EQ(takes.size(), 1u) << log;
  EXPECT_NE(log.find("[Recording] Take finished before exit: " + takes[0].string()),
            std::string::npos)
      << log;
  const auto wav = recording::testing::read_wav(takes[0]);
  EXPECT_EQ(wav.file_bytes, 44u + wav.data_size) << "the header counts every sample written";
  EXPECT_EQ(wav.riff_size, 36u + wav.data_size);
  const double kept = static_cast<double>(wav.data_size / 2) / wav.sample_rate;
  const double recorded = std::chrono::duration<double>(ended - started).count();
  EXPECT_GE(kept, recorded - 0.25) << "recorded for " << recorded << " s";

  EXPECT_EQ(files_ending(home.path(), ".db-wal"), std::vector<fs::path>{})
      << "the activity store was left open";
  EXPECT_FALSE(files_ending(home.path(), ".db").empty()) << "no activity store";
}

}  // namespace
}  // namespace velka::test
