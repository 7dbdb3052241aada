// The desktop program under an X display with its standard output in a file: each log line is in
// the file as soon as it is written, not only when the program ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "shell/shell_test_support.h"

extern char** environ;

namespace velka::lib {
namespace {

using namespace std::chrono_literals;

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(ProgramLog, LinesReachAFileAsTheyAreWritten) {
  test::TempHome home;
  const auto log = home.path() / "velka.log";
  const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(out, 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
  char* argv[] = {const_cast<char*>(VELKA_EXECUTABLE), nullptr};
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawn(&pid, VELKA_EXECUTABLE, &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out);

  bool positioned = false;
  for (const auto deadline = std::chrono::steady_clock::now() + 20s;
       !positioned && std::chrono::steady_clock::now() < deadline;
       std::this_thread::sleep_for(50ms)) {
    positioned = read_text(log).find("[Window] Positioned at ") != std::string::npos;
  }
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  EXPECT_TRUE(positioned) << "written so far:\n" << read_text(log);
}

}  // namespace
}  // namespace velka::lib
