/*
 * Starts child processes through posix_spawn in two ways. run_to_completion blocks: it ties the
 * child's outputs to two pipes, reads both to their end and only then waits for the exit code.
 * spawn_detached returns once the child has started and leaves the waiting to a detached thread.
 * Both collect their file actions and signal settings in a SpawnSetup first, and both report a
 * failed start as the system's error text.
 */
#include "recording/subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ranges>
#include <string_view>
#include <thread>

#include "framework/thread_name.h"

extern char** environ;

namespace velka::recording {

namespace {

// The argument vector of exec: the program, its arguments, a null.
std::vector<char*> argv_of(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// Spawn attributes and file actions, released together.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
    // The child starts with no blocked signals and SIGPIPE at its default.
    sigset_t none;
    sigemptyset(&none);
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setsigdefault(&attributes_, &pipe);
    // posix_spawn ignores the mask and the default set stored above unless these flags are set.
    // The child would then inherit this process's signal mask, and a SIGPIPE ignored here would
    // stay ignored across exec.
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  void null_stream(int fd, int flags) {
    posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null", flags, 0);
  }
  // The duplicate made in the child does not carry close-on-exec, so the pipe end survives exec as
  // `to` while the original descriptor is closed.
  void redirect(int from, int to) { posix_spawn_file_actions_adddup2(&actions_, from, to); }

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// Both ends of a pipe, -1 once closed. The struct has no destructor that closes them, so each way
// out of a function must call close_fd().
struct Pipe {
  int read = -1;
  int write = -1;
};

std::expected<Pipe, std::string> make_pipe() {
  std::array<int, 2> fds{};
  // Close-on-exec is set in the same call, so a child spawned by another thread cannot keep a
  // write end open and hold off the end of file that drain() waits for.
  if (pipe2(fds.data(), O_CLOEXEC) != 0) return std::unexpected(std::strerror(errno));
  return Pipe{fds[0], fds[1]};
}

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Reads both pipes until each reaches its end.
void drain(Pipe& out, Pipe& err, std::string& out_text, std::string& err_text) {
  std::array<char, 16384> buffer{};
  std::array<pollfd, 2> fds{pollfd{out.read, POLLIN, 0}, pollfd{err.read, POLLIN, 0}};
  std::array<std::string*, 2> sinks{&out_text, &err_text};
  // Both pipes are polled together, because a child blocked on a full error pipe would never
  // finish the output pipe, and the reverse. poll skips entries with a negative descriptor, so a
  // finished pipe no longer wakes the loop.
  while (fds[0].fd >= 0 || fds[1].fd >= 0) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      // A hangup sets revents even though only POLLIN was asked for; the read below then returns
      // the remaining bytes or 0.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = read(fds[i].fd, buffer.data(), buffer.size());
      if (n > 0) {
        sinks[i]->append(buffer.data(), static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        // End of file or a real read error retires this pipe and keeps the text gathered so far;
        // an interrupted read is tried again after the next poll.
        fds[i].fd = -1;
      }
    }
  }
  close_fd(out.read);
  close_fd(err.read);
}

// The exit code of the child, or none when a signal ended it or it could not be waited for.
std::optional<int> wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  // A child that calls exit(3) yields 3, while one killed by SIGKILL yields none.
  if (!WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

}  // namespace

std::expected<ProcessOutput, std::string> run_to_completion(const std::filesystem::path& program,
                                                            const std::vector<std::string>& args) {
  auto out = make_pipe();
  if (!out) return std::unexpected(out.error());
  auto err = make_pipe();
  if (!err) {
    close_fd(out->read);
    close_fd(out->write);
    return std::unexpected(err.error());
  }
  SpawnSetup setup;
  setup.null_stream(STDIN_FILENO, O_RDONLY);
  setup.redirect(out->write, STDOUT_FILENO);
  setup.redirect(err->write, STDERR_FILENO);
  auto argv = argv_of(program.string(), args);
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, program.c_str(), setup.actions(), setup.attributes(), argv.data(), environ);
  // The parent's copies of the write ends must go before drain(), or the pipes would never report
  // their end, even after the child has exited.
  close_fd(out->write);
  close_fd(err->write);
  if (spawned != 0) {
    close_fd(out->read);
    close_fd(err->read);
    // posix_spawn returns the error number itself instead of reporting through errno.
    return std::unexpected(std::strerror(spawned));
  }
  ProcessOutput output;
  // Draining comes before waiting: a child with more output than a pipe holds cannot exit until
  // someone reads it.
  drain(*out, *err, output.standard_output, output.standard_error);
  output.exit_code = wait_for(pid);
  return output;
}

std::expected<void, std::string> spawn_detached(const std::string& program,
                                                const std::vector<std::string>& args,
                                                std::function<void(bool)> on_exit) {
  SpawnSetup setup;
  setup.null_stream(STDIN_FILENO, O_RDONLY);
  setup.null_stream(STDOUT_FILENO, O_WRONLY);
  setup.null_stream(STDERR_FILENO, O_WRONLY);
  auto argv = argv_of(program, args);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, program.c_str(), setup.actions(), setup.attributes(),
                                   argv.data(), environ);
  if (spawned != 0) return std::unexpected(std::strerror(spawned));
  // Without this wait the ended child would remain a zombie. `on_exit` runs on this thread, not
  // the caller's, and gets false when a signal ended the child, since an empty exit code does not
  // equal 0.
  std::thread([pid, on_exit = std::move(on_exit)] {
    framework::set_current_thread_name("velka-reaper");
    const std::optional<int> exit_code = wait_for(pid);
    if (on_exit) on_exit(exit_code == 0);
  }).detach();
  return {};
}

std::optional<std::filesystem::path> find_on_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  for (const auto part : std::views::split(std::string_view(path), ':')) {
    const std::string_view dir(part.begin(), part.end());
    // An empty entry, by convention the current directory, is passed over: "/usr/bin::/bin"
    // searches two folders.
    if (dir.empty()) continue;
    std::filesystem::path candidate = std::filesystem::path(dir) / name;
    struct stat info {};
    // Folders usually carry execute permission too, so the regular-file test is needed beside
    // access(). stat follows links, so a link to a program counts.
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace velka::recording
