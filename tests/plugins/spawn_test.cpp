/*
 * Starts real child processes through run_to_completion and checks how each run ends. Shell
 * scripts exercise the time limits, writing their process ids to a file so that the test can look
 * in /proc for survivors after the call has returned. A separate run checks that an open
 * descriptor reaches the child as number 3 and that its output is captured.
 */
#include "framework/plugins/spawn.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "plugins/plugin_test_support.h"

namespace velka::framework::plugins {
namespace {

using std::chrono::milliseconds;

// Whether process `pid` is gone: reaped, or at least dead and waiting to be.
bool ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  // The state letter follows the parenthesised command name: in "123 (sleep) Z 1" the match is at
  // the closing bracket, and two characters on stands 'Z'.
  const auto state = line.find(") ");
  return state != std::string::npos && line[state + 2] == 'Z';
}

// A child runs to its end within its limits; one that overruns them is stopped, with the children
// it started, and the call answers why.
TEST(RunToCompletion, StopsAChildThatStallsOrRunsOnAndEverythingItStarted) {
  test::TempDir dir;
  const std::string pids = (dir / "pids").string();
  struct Case {
    std::string script;
    // The first value bounds the whole run, the second the time without output. The ticking loop
    // takes about 0.6 s and passes a 0.4 s second limit, because each tick restarts that wait.
    ChildLimits limits;
    std::string error;  // empty: ends normally
  } cases[] = {
      {"echo done", {milliseconds(5000), milliseconds(5000)}, ""},
      {"for i in 1 2 3 4 5 6; do echo tick; sleep 0.1; done",
       {milliseconds(5000), milliseconds(400)},
       ""},
      {"echo $$ > " + pids + "; sleep 30 & echo $! >> " + pids + "; wait",
       {milliseconds(20000), milliseconds(300)},
       "sh made no progress for 0.3 s and was stopped"},
      {"echo $$ > " + pids + "; while :; do echo tick >&2; sleep 0.05; done",
       {milliseconds(500), milliseconds(20000)},
       "sh did not finish within 0.5 s and was stopped"},
  };
  for (const auto& c : cases) {
    // Otherwise a case could read the process ids left by the one before it.
    std::filesystem::remove(pids);
    SpawnOptions options;
    options.limits = c.limits;
    const auto started = std::chrono::steady_clock::now();
    auto run = run_to_completion("/bin/sh", {"-c", c.script}, options);
    // Ten seconds is well under the 20 s limits and the 30 s sleep, so passing means the short
    // limit ended the run.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << c.script;
    if (c.error.empty()) {
      ASSERT_TRUE(run) << c.script << ": " << run.error();
      EXPECT_EQ(run->code, 0);
      continue;
    }
    ASSERT_FALSE(run) << c.script;
    EXPECT_EQ(run.error(), c.error);
    std::ifstream listed(pids);
    for (pid_t pid = 0; listed >> pid;) {
      // A killed process may take a moment to disappear, so each one gets up to 100 waits of 10
      // ms, about a second.
      for (int i = 0; i < 100 && !ended(pid); ++i) std::this_thread::sleep_for(milliseconds(10));
      EXPECT_TRUE(ended(pid)) << c.script << ": process " << pid << " still runs";
    }
  }
}

TEST(RunToCompletion, HandsTheChildDescriptor3) {
  test::TempDir dir;
  std::ofstream(dir / "in.txt") << "through descriptor 3";
  // Close-on-exec keeps this number from leaking into the child, which leaves descriptor_3 as the
  // way in.
  const int fd = ::open((dir / "in.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  SpawnOptions options;
  options.descriptor_3 = fd;
  auto run = run_to_completion("/bin/cat", {"/proc/self/fd/3"}, options);
  ::close(fd);
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->standard_output, "through descriptor 3");
}

}  // namespace
}  // namespace velka::framework::plugins
