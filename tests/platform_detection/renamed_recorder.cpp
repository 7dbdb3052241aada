/*
 * Starts a copy of pacat under a chosen file name and stops it again. The copy goes into a fresh
 * temporary folder; then either the forked child becomes the recorder, or it forks once more and
 * sends the grandchild's pid back through a pipe. The destructor ends the process and removes the
 * folder, also when start returns early, because the half-built object already owns it.
 */
#include "platform_detection/renamed_recorder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace velka::testing {

namespace {

constexpr const char* kPacat = "/usr/bin/pacat";

// Runs `program` with stdout on /dev/null; only async-signal-safe calls after fork.
[[noreturn]] void exec_recorder(char* const* argv, char* const* env) {
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) ::dup2(null, STDOUT_FILENO);
  ::execve(argv[0], argv, env);
  ::_exit(127);
}

// A zombie has no executable any more.
bool still_running(pid_t pid) {
  // With an error code the call does not throw; a link that cannot be read counts as not running.
  std::error_code gone;
  const auto exe = std::filesystem::read_symlink(
      std::filesystem::path("/proc") / std::to_string(pid) / "exe", gone);
  return !gone && !exe.empty();
}

}  // namespace

std::expected<std::unique_ptr<RenamedRecorder>, std::string> RenamedRecorder::start(
    const std::string& name, Parent parent, const std::vector<std::string>& environment) {
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<RenamedRecorder> recorder(new RenamedRecorder());
  char pattern[] = "/tmp/velka-recorder.XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return std::unexpected(std::strerror(errno));
  recorder->folder_ = pattern;
  const std::filesystem::path program = recorder->folder_ / name;
  std::error_code error;
  std::filesystem::copy_file(kPacat, program, error);
  if (error) return std::unexpected("copy pacat: " + error.message());

  std::vector<std::string> env_text(environment);
  // Inherited entries follow the caller's, so a lookup from the front meets the caller's value
  // first.
  for (char** entry = environ; *entry != nullptr; ++entry) env_text.emplace_back(*entry);
  std::vector<char*> env;
  // Pointers are taken only once env_text is complete, since a growing vector moves its strings.
  for (std::string& entry : env_text) env.push_back(entry.data());
  env.push_back(nullptr);
  std::string program_text = program.string();
  std::string record = "--record";
  char* argv[] = {program_text.data(), record.data(), nullptr};

  int pipe_fds[2];
  // Close-on-exec keeps the recorder from holding the write end open for as long as it records.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::unexpected(std::strerror(errno));
  const pid_t child = ::fork();
  if (child < 0) return std::unexpected(std::strerror(errno));
  if (child == 0) {
    if (parent == Parent::kThisProcess) exec_recorder(argv, env.data());
    // The middle process leaves at once, so the recorder is handed to the system's reaper.
    const pid_t grandchild = ::fork();
    if (grandchild == 0) exec_recorder(argv, env.data());
    // A failed fork sends -1, which the parent refuses below.
    [[maybe_unused]] const auto written = ::write(pipe_fds[1], &grandchild, sizeof(grandchild));
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  if (parent == Parent::kThisProcess) {
    recorder->pid_ = child;
    recorder->child_ = true;
  } else {
    ::waitpid(child, nullptr, 0);
    pid_t grandchild = -1;
    // The pid waits in the pipe although its writer has exited; if nothing was written, the read
    // returns 0.
    const auto got = ::read(pipe_fds[0], &grandchild, sizeof(grandchild));
    if (got != sizeof(grandchild) || grandchild <= 0) {
      ::close(pipe_fds[0]);
      return std::unexpected("could not start the recorder");
    }
    recorder->pid_ = grandchild;
  }
  ::close(pipe_fds[0]);
  return recorder;
}

RenamedRecorder::~RenamedRecorder() {
  // pid_ stays -1 when start failed early, and kill(-1) would signal every process we may signal.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    if (child_) {
      ::waitpid(pid_, nullptr, 0);
    } else {
      // Not ours to reap: wait until it is gone or only a zombie is left.
      for (int i = 0; i < 100 && still_running(pid_); ++i) {
        // At most 100 rounds of 20 ms, so two seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
  }
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

}  // namespace velka::testing
