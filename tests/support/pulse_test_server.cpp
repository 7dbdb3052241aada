/*
 * Starts a private PulseAudio server in a temporary folder and removes both when the object is
 * destroyed. start() prepares the folder, arguments and environment, forks the server, and polls
 * its socket until a client can connect. The object owns the folder and process from the moment
 * each exists, so an early error return cleans up through the destructor. PULSE_SERVER is set
 * last, once the server is ready.
 */
#include "support/pulse_test_server.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace velka::test_support {

namespace {

using namespace std::chrono_literals;

constexpr auto kStartTimeout = 10s;

// True once something listens on the unix socket at `path`.
bool accepts(const std::filesystem::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copies at most one byte less than the field holds; the zeroed structure supplies the
  // terminator.
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  const bool connected =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return connected;
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `argv` with `env` as a child that the kernel ends with this process; stdout goes to
// /dev/null and stderr to `log`. Only async-signal-safe calls after fork.
pid_t spawn_server(std::vector<std::string>& argv_text, std::vector<std::string>& env_text,
                   const std::filesystem::path& log) {
  // The pointer arrays and the log path are built before the fork, because allocating memory in
  // the child is not async-signal-safe. They point into the caller's strings, which must stay
  // unchanged until the child has its copy.
  std::vector<char*> argv;
  for (auto& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<char*> env;
  for (auto& entry : env_text) env.push_back(entry.data());
  env.push_back(nullptr);
  const std::string log_path = log.string();
  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  // The parent leaves here with the child's id, or with -1 when the fork failed.
  if (child != 0) return child;
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // If the parent died before prctl took effect, the signal would never come. A changed parent id
  // shows this, and the child ends itself.
  if (::getppid() != parent) ::_exit(127);
  const int null = ::open("/dev/null", O_WRONLY);
  const int err = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (null >= 0) ::dup2(null, STDOUT_FILENO);
  if (err >= 0) ::dup2(err, STDERR_FILENO);
  ::execvpe(argv[0], argv.data(), env.data());
  ::_exit(127);
}

}  // namespace

std::expected<std::unique_ptr<PulseTestServer>, std::string> PulseTestServer::start() {
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<PulseTestServer> server(new PulseTestServer());
  // Under /tmp, whatever TMPDIR says: a unix socket's path has little room.
  char pattern[] = "/tmp/velka-pulse.XXXXXX";
  if (::mkdtemp(pattern) == nullptr)
    return std::unexpected(std::string("mkdtemp: ") + strerror(errno));
  server->folder_ = pattern;
  const auto home = server->folder_ / "home";
  const auto socket = server->folder_ / "native";
  const auto log = server->folder_ / "server.log";
  std::filesystem::create_directory(home);

  // The server stays in the foreground, so the forked process is the server itself and its id is
  // the one to signal and wait for. It also must not leave when idle between tests.
  std::vector<std::string> argv = {
      "pulseaudio",
      "--daemonize=no",
      "--exit-idle-time=-1",
      "--disallow-exit=yes",
      "--use-pid-file=no",
      "-n",
      "-F",
      VELKA_PULSE_TEST_CONFIG,
      "-L",
      "module-native-protocol-unix auth-anonymous=1 socket=" + socket.string(),
      "--log-target=stderr",
      "--log-level=error"};
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // Drops the inherited entries, since with duplicates a lookup could find the old value before
    // the one added below.
    if (!text.starts_with("XDG_RUNTIME_DIR=") && !text.starts_with("HOME=")) env.emplace_back(text);
  }
  env.push_back("XDG_RUNTIME_DIR=" + server->folder_.string());
  env.push_back("HOME=" + home.string());

  server->pid_ = spawn_server(argv, env, log);
  if (server->pid_ < 0) return std::unexpected(std::string("fork: ") + strerror(errno));
  for (auto deadline = std::chrono::steady_clock::now() + kStartTimeout; !accepts(socket);
       std::this_thread::sleep_for(10ms)) {
    int status = 0;
    if (::waitpid(server->pid_, &status, WNOHANG) == server->pid_) {
      // The child has been reaped and its id may be reused, so the destructor must not signal it.
      server->pid_ = -1;
      return std::unexpected("the PulseAudio test server ended at start:\n" + read_text(log));
    }
    if (std::chrono::steady_clock::now() > deadline) {
      return std::unexpected("the PulseAudio test server did not start:\n" + read_text(log));
    }
  }
  server->address_ = "unix:" + socket.string();
  ::setenv("PULSE_SERVER", server->address_.c_str(), 1);
  return server;
}

PulseTestServer::~PulseTestServer() {
  // The address is set only after a successful start, so a failed one leaves a PULSE_SERVER from
  // outside alone.
  if (!address_.empty()) ::unsetenv("PULSE_SERVER");
  // Guards against -1, which kill would take as every process it may signal. Waiting for the
  // server comes before its folder is removed, so it is no longer writing there.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

}  // namespace velka::test_support
