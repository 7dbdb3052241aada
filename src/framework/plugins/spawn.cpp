/*
 * Starts child processes through posix_spawn, passing each argument as it is, so no quoting
 * applies. run_to_completion opens two pipes, spawns the child, closes its own write ends, lets
 * drain collect both streams under the time limits, and then reaps the child. spawn_detached
 * points the streams at /dev/null and leaves the reaping to a thread. Failures come back as text
 * in std::expected.
 */
#include "framework/plugins/spawn.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

#include "base/thread_name.h"

extern char** environ;

namespace velka::framework::plugins {

namespace {

// Takes the error number as an argument because posix_spawn returns its error, while the other
// calls here leave theirs in errno.
std::string system_error(std::string_view what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

// A pipe whose ends close on exec in this process.
struct Pipe {
  // -1 marks an end that is not open. Code that closes an end early must set it back to -1, or the
  // destructor would close that number again, perhaps after another thread has reused it.
  int read = -1;
  int write = -1;
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
};

std::expected<void, std::string> open_pipe(Pipe& pipe) {
  int fds[2];
  // Setting O_CLOEXEC at creation leaves no gap in which a child spawned by another thread could
  // inherit a write end and hold back end of file.
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(system_error("pipe", errno));
  pipe.read = fds[0];
  pipe.write = fds[1];
  return {};
}

// The pointers borrow from `program` and `args`, so both must stay alive and unchanged until the
// spawn call returns. The closing null is the end marker that posix_spawn requires.
std::vector<char*> argv_of(const std::filesystem::path& program,
                           const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  return argv;
}

// This process's environment with `extra` set on top.
std::vector<std::string> environment_with(const SpawnOptions& options) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    bool replaced = false;
    // An inherited entry is dropped when `options.env` sets the same name. With LANG set to C
    // there, an inherited "LANG=de" is left out and "LANG=C" is appended below.
    for (const auto& [key, value] : options.env) replaced = replaced || key == name;
    if (!replaced) env.emplace_back(text);
  }
  for (const auto& [key, value] : options.env) env.push_back(key + "=" + value);
  return env;
}

std::string seconds_text(std::chrono::milliseconds duration) {
  // The g format drops trailing zeros: 60000 ms gives "60" and 1500 ms gives "1.5".
  return fmt::format("{:g}", std::chrono::duration<double>(duration).count());
}

// Reads both pipes to their ends; fails with the reason when the child overran `limits` first.
std::expected<void, std::string> drain(const std::filesystem::path& program, int out_fd, int err_fd,
                                       const ChildLimits& limits, std::string& out,
                                       std::string& err) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limits.deadline;
  // This limit moves forward each time either stream delivers data, while `deadline` stays fixed.
  auto quiet_until = Clock::now() + limits.quiet;
  std::array<pollfd, 2> fds{pollfd{out_fd, POLLIN, 0}, pollfd{err_fd, POLLIN, 0}};
  std::array<std::string*, 2> sinks{&out, &err};
  int open_count = 2;
  std::array<char, 16384> buffer;
  while (open_count > 0) {
    const auto now = Clock::now();
    if (now >= deadline) {
      return std::unexpected(fmt::format("{} did not finish within {} s and was stopped",
                                         program.filename().string(),
                                         seconds_text(limits.deadline)));
    }
    if (now >= quiet_until) {
      return std::unexpected(fmt::format("{} made no progress for {} s and was stopped",
                                         program.filename().string(), seconds_text(limits.quiet)));
    }
    // Both limits lie after `now` here, so rounding up gives at least 1 ms. Rounding 0.4 ms down
    // to 0 would make poll return at once and the loop spin until the limit passed.
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(std::min(deadline, quiet_until) - now);
    // On a timeout poll returns 0 with no events set, so the loop below does nothing and the next
    // round reports the limit that passed.
    if (::poll(fds.data(), fds.size(), static_cast<int>(wait.count())) < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(system_error("poll", errno));
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (n > 0) {
        sinks[i]->append(buffer.data(), static_cast<std::size_t>(n));
        quiet_until = Clock::now() + limits.quiet;
      } else if (n == 0 || errno != EINTR) {
        // poll skips negative descriptors, so a finished stream no longer wakes the loop. The Pipe
        // in the caller still owns the real descriptor and closes it.
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  return {};
}

std::expected<int, std::string> wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(system_error("waitpid", errno));
  }
  return status;
}

}  // namespace

std::expected<ProcessOutput, std::string> run_to_completion(const std::filesystem::path& program,
                                                            const std::vector<std::string>& args,
                                                            const SpawnOptions& options) {
  Pipe out, err;
  if (auto opened = open_pipe(out); !opened) return std::unexpected(opened.error());
  if (auto opened = open_pipe(err); !opened) return std::unexpected(opened.error());

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The copies made by dup2 do not carry close-on-exec, so they survive into the child while the
  // original pipe ends close there.
  posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
  // Comes after the two copies above: should a pipe end itself be number 3, it has already been
  // duplicated when this overwrites it.
  if (options.descriptor_3) posix_spawn_file_actions_adddup2(&actions, *options.descriptor_3, 3);
  if (options.cwd) posix_spawn_file_actions_addchdir_np(&actions, options.cwd->c_str());
  // A process group of its own, so that a child that overruns is stopped with its children.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group whose id is the child's pid, which is what lets kill(-pid) below
  // reach the whole group.
  posix_spawnattr_setpgroup(&attributes, 0);

  std::vector<std::string> env = environment_with(options);
  std::vector<char*> envp;
  // These pointers borrow from `env`, which must not change until the spawn is done.
  for (auto& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  auto argv = argv_of(program, args);
  pid_t pid = 0;
  const int spawned =
      ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (spawned != 0) return std::unexpected(system_error(program.string(), spawned));

  ::close(out.write);
  // With this process's write ends closed, drain can see end of file once the last holder on the
  // child's side closes its own.
  out.write = -1;
  ::close(err.write);
  err.write = -1;
  ProcessOutput output;
  auto drained = drain(program, out.read, err.read, options.limits, output.standard_output,
                       output.standard_error);
  // The kill comes before the wait because the pid cannot be reused until the child is reaped.
  // Output gathered so far is dropped.
  if (!drained) {
    ::kill(-pid, SIGKILL);
    (void)wait_for(pid);
    return std::unexpected(drained.error());
  }
  auto status = wait_for(pid);
  if (!status) return std::unexpected(status.error());
  // waitpid without extra flags reports only an exit or a death by signal, so one of the two
  // fields is set: exit(2) gives code 2, SIGKILL gives signal 9.
  if (WIFEXITED(*status)) output.code = WEXITSTATUS(*status);
  if (WIFSIGNALED(*status)) output.signal = WTERMSIG(*status);
  return output;
}

std::expected<void, std::string> spawn_detached(const std::filesystem::path& program,
                                                const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  auto argv = argv_of(program, args);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return std::unexpected(system_error(program.string(), spawned));
  // Captures the pid by value since the thread outlives this call. Without the wait, the ended
  // child would remain a zombie as long as this process runs.
  std::thread([pid] {
    base::set_current_thread_name("velka-reaper");
    (void)wait_for(pid);
  }).detach();
  return {};
}

std::optional<std::filesystem::path> find_on_path(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return std::nullopt;
  std::string_view dirs(path);
  while (!dirs.empty()) {
    const auto colon = dirs.find(':');
    const std::string_view dir = dirs.substr(0, colon);
    // "/usr/bin:/bin" yields "/usr/bin" and leaves "/bin"; that last entry has no colon, so it is
    // taken whole and the loop ends.
    dirs = colon == std::string_view::npos ? std::string_view{} : dirs.substr(colon + 1);
    if (dir.empty()) continue;
    const std::filesystem::path candidate = std::filesystem::path(dir) / name;
    // Directories can pass the X_OK test too, since there it means search permission, hence the
    // second condition.
    if (::access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate)) {
      return candidate;
    }
  }
  return std::nullopt;
}

std::expected<std::filesystem::path, std::string> current_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected("current executable: " + error.message());
  return path;
}

}  // namespace velka::framework::plugins
