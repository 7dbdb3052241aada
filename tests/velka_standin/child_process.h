// A program started by a test, with its standard output read line by line; terminated (SIGTERM,
// then SIGKILL) when the object goes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velka::test {

class ChildProcess {
 public:
  // Starts `argv` (argv[0] a path) in `directory` with this process's environment.
  static std::expected<ChildProcess, std::string> start(const std::vector<std::string>& argv,
                                                        const std::filesystem::path& directory);
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&&) = delete;
  ~ChildProcess();

  // The next line of standard output (without its end), or nothing once `timeout` passed or the
  // output ended.
  std::optional<std::string> next_line(std::chrono::milliseconds timeout);
  // The next line that starts with `prefix`, without the prefix.
  std::optional<std::string> line_after(const std::string& prefix,
                                        std::chrono::milliseconds timeout);
  pid_t pid() const { return pid_; }
  // Everything read so far, for failure messages.
  const std::string& transcript() const { return transcript_; }
  // Waits up to `timeout` for the program to end by itself, reading its output meanwhile;
  // answers the exit status as waitpid gives it, or nothing while it still runs.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);
  // SIGTERM, then SIGKILL after 10 s; answers the exit status as waitpid gives it.
  int terminate();

 private:
  ChildProcess(pid_t pid, int output) : pid_(pid), output_(output) {}

  pid_t pid_ = -1;
  int output_ = -1;
  std::string buffer_;
  std::string transcript_;
};

}  // namespace velka::test
