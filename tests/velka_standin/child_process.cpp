/*
 * Starts a child program with its standard output on a pipe, reads that output line by line under
 * a deadline, and ends the child. The object owns the process id and the pipe's read end;
 * next_line() does the reading, and line_after() and wait_for_exit() build on it. A pid_ of -1
 * means that there is nothing left to reap, an output_ of -1 that the output has ended.
 */
#include "velka_standin/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

extern char** environ;

namespace velka::test {

using namespace std::chrono_literals;

// argv must hold at least the program, given as a path: posix_spawn, unlike posix_spawnp, doesn't
// search PATH.
std::expected<ChildProcess, std::string> ChildProcess::start(
    const std::vector<std::string>& argv, const std::filesystem::path& directory) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return std::unexpected(std::strerror(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicate on standard output survives the exec, while O_CLOEXEC closes the originals. The
  // parent closes its own write end after the spawn, or reading would never see the end of the
  // output.
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (spawned != 0) {
    ::close(pipe_fds[0]);
    return std::unexpected(std::string("cannot start ") + argv[0] + ": " + std::strerror(spawned));
  }
  return ChildProcess(pid, pipe_fds[0]);
}

// The source is left with -1 for both, so its destructor neither kills the child nor closes the
// pipe.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      output_(std::exchange(other.output_, -1)),
      buffer_(std::move(other.buffer_)),
      transcript_(std::move(other.transcript_)) {}

ChildProcess::~ChildProcess() {
  terminate();
  if (output_ >= 0) ::close(output_);
}

// Buffered lines come first, so even a timeout of zero answers a line already read. nullopt stands
// for a passed deadline and for ended output alike; text without a closing newline stays in the
// buffer.
std::optional<std::string> ChildProcess::next_line(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (const auto end = buffer_.find('\n'); end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (output_ < 0 || left <= 0ms) return std::nullopt;
    pollfd ready{output_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[4096];
    const ssize_t read = ::read(output_, chunk, sizeof chunk);
    if (read <= 0) {
      ::close(output_);
      output_ = -1;
      continue;
    }
    buffer_.append(chunk, static_cast<std::size_t>(read));
    transcript_.append(chunk, static_cast<std::size_t>(read));
  }
}

// Lines without the prefix leave the buffer but remain in the transcript; the timeout covers the
// whole search, not a single line.
std::optional<std::string> ChildProcess::line_after(const std::string& prefix,
                                                    std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    auto line = next_line(std::max(left, 0ms));
    if (!line) return std::nullopt;
    if (line->starts_with(prefix)) return line->substr(prefix.size());
  }
}

// Reads while it waits, since a child that fills the pipe would block and not exit. The answer is
// the raw waitpid status: on Linux an exit code of 3 arrives as 768, to be decoded with
// WEXITSTATUS.
std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return std::nullopt;
  for (const auto end = std::chrono::steady_clock::now() + timeout;
       std::chrono::steady_clock::now() < end;) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return status;
    }
    // Once the output has ended, reading no longer waits.
    if (!next_line(50ms) && output_ < 0) std::this_thread::sleep_for(50ms);
  }
  return std::nullopt;
}

// Gives the child 200 rounds of 50 ms, about 10 s, to act on SIGTERM, then sends SIGKILL, which
// can't be ignored, and waits. Answers -1 when the child was already reaped.
int ChildProcess::terminate() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  int status = 0;
  for (int i = 0; i < 200; ++i) {
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return status;
    }
    std::this_thread::sleep_for(50ms);
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  return status;
}

}  // namespace velka::test
