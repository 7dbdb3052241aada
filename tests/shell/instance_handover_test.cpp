// Two real processes: the running instance and later starts of the program.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "shell/shell_test_support.h"
#include "support/temp_dir.h"

// Passed to posix_spawn, so a child starts with the environment of that moment, including what a
// test has changed by then.
extern char** environ;

namespace velka::lib {
namespace {

using namespace std::chrono_literals;

// A child process with its standard input and output on pipes, read line by line.
class Peer {
 public:
  // The arguments are taken by value because argv points into these strings, which must live and
  // be writable until the spawn call returns.
  explicit Peer(std::vector<std::string> args, const char* program = VELKA_INSTANCE_PEER) {
    int in[2];
    int out[2];
    // With O_CLOEXEC the child keeps just the two copies made by dup2, which lose the flag.
    // Without it a later Peer would inherit the pipe ends of an earlier one and hold them open
    // after that one is closed.
    EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<char*> argv{const_cast<char*>(program)};
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    EXPECT_EQ(::posix_spawn(&pid_, program, &actions, nullptr, argv.data(), environ), 0);
    // The child's pipe ends are closed here next. If the parent kept the write end, a read would
    // never see the end of the output after the child has gone.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
  }
  ~Peer() {
    if (stdin_ >= 0) ::close(stdin_);
    ::close(stdout_);
    // A stored exit code means the process was already waited for. Its number may belong to
    // another process by now, so it must not be killed.
    if (!exit_code_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  void send(const std::string& line) {
    const std::string text = line + "\n";
    // The text has to go out in a single write, since a short one counts as a failure and is not
    // continued.
    ASSERT_EQ(::write(stdin_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  }

  // The next line that starts with `prefix`, or nothing after `timeout`; earlier lines are kept.
  std::optional<std::string> wait_for(const std::string& prefix,
                                      std::chrono::milliseconds timeout = 10s) {
    // The deadline is fixed once, so a child that keeps printing other lines cannot stretch the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      for (auto it = lines_.begin(); it != lines_.end(); ++it) {
        if (it->starts_with(prefix)) {
          std::string line = *it;
          // Taking a match also discards the lines before it, so a test must wait for lines in the
          // order they are printed. Without a match nothing is discarded.
          lines_.erase(lines_.begin(), it + 1);
          return line;
        }
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left <= 0ms) return std::nullopt;
      pollfd fd{stdout_, POLLIN, 0};
      // A timeout or an interrupted call goes back to the top, where the deadline decides.
      if (::poll(&fd, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(stdout_, buffer, sizeof buffer);
      // Zero means the child closed its output, so no further line can come.
      if (n <= 0) return std::nullopt;
      pending_.append(buffer, static_cast<std::size_t>(n));
      // One read may bring several lines or a part of one. The part after the last line break
      // stays in pending_ until the rest arrives.
      for (auto end = pending_.find('\n'); end != std::string::npos; end = pending_.find('\n')) {
        lines_.push_back(pending_.substr(0, end));
        pending_.erase(0, end + 1);
      }
    }
  }
  // Every line read so far and not yet taken.
  const std::vector<std::string>& unread() const { return lines_; }

  // The exit code, or nothing when the process did not end within `timeout`.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Looks every 20 ms without blocking, so a process that hangs costs the timeout and not the
    // whole test run. Once the code is known, later calls return it at once.
    while (!exit_code_ && std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        // An end by signal is reported the way a shell does it: signal 9 gives 137, which cannot
        // pass for a clean exit.
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      } else {
        std::this_thread::sleep_for(20ms);
      }
    }
    return exit_code_;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  std::string pending_;
  std::vector<std::string> lines_;
  std::optional<int> exit_code_;
};

class HandoverTest : public ::testing::Test {
 protected:
  // Starts the program a second time with `args` and answers its exit code.
  std::optional<int> start_again(std::vector<std::string> args) {
    Peer later(std::move(args));
    // A start that does not end in time yields no value, which also fails the callers' comparison
    // with 0.
    auto code = later.wait_exit();
    EXPECT_FALSE(later.wait_for("ready", 0ms)) << "a later start never runs the application";
    return code;
  }

  // Belongs to the fixture, so it exists before a test's peers start and is removed after they are
  // gone.
  test::TempHome home_;
};

TEST_F(HandoverTest, ALaterStartHandsItsLinkToTheRunningInstanceAndEnds) {
  Peer running({});
  // Waiting for ready settles which process is the running instance. Started too early, the second
  // one could take that place.
  ASSERT_TRUE(running.wait_for("ready"));
  // The peer also minimises the window here, so the state line below proves that the handover
  // undoes both.
  running.send("hide");
  ASSERT_TRUE(running.wait_for("hidden"));

  EXPECT_EQ(start_again({"velka://auth-callback#access_token=a&refresh_token=b"}), 0);
  EXPECT_EQ(
      running.wait_for("event deep-link://new-url"),
      R"(event deep-link://new-url ["velka://auth-callback#access_token=a&refresh_token=b"])");
  running.send("state");
  EXPECT_EQ(running.wait_for("main "), "main visible=true minimized=false focused=true");
  // The link must stay readable after its event was sent, for a page that asks later.
  running.send("invoke plugin:deep-link|get_current {}");
  EXPECT_EQ(running.wait_for("answer "),
            R"(answer ["velka://auth-callback#access_token=a&refresh_token=b"])");
}

TEST_F(HandoverTest, TheProgramHandsOverWithoutADisplayOfItsOwn) {
  Peer running({});
  ASSERT_TRUE(running.wait_for("ready"));

  // The running peer has already started with its display. Only the process started below lacks
  // one.
  const test_support::ScopedEnv no_x11("DISPLAY", std::nullopt);
  const test_support::ScopedEnv no_wayland("WAYLAND_DISPLAY", std::nullopt);
  // This is the real program, not the headless peer, so it must hand over and end before it needs
  // a display.
  Peer later({"velka://notion-callback?code=c1"}, VELKA_EXECUTABLE);
  EXPECT_EQ(later.wait_exit(), 0);
  EXPECT_EQ(running.wait_for("event deep-link://new-url"),
            R"(event deep-link://new-url ["velka://notion-callback?code=c1"])");
}

TEST_F(HandoverTest, WithoutASingleLinkTheWindowStillComesForwardAndNothingIsSent) {
  Peer running({});
  ASSERT_TRUE(running.wait_for("ready"));
  // No argument, an address of another scheme, and two links at once: none of these is exactly one
  // velka link. Hiding the window again each time makes each start prove that it brings the window
  // forward.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {}, {"https://example.com/"}, {"velka://a", "velka://b"}}) {
    running.send("hide");
    ASSERT_TRUE(running.wait_for("hidden"));
    EXPECT_EQ(start_again(args), 0);
    running.send("state");
    EXPECT_EQ(running.wait_for("main "), "main visible=true minimized=false focused=true");
  }
  EXPECT_FALSE(running.wait_for("event deep-link://", 300ms));
}

TEST_F(HandoverTest, AFirstStartWithALinkKeepsItForThePages) {
  Peer running({"velka://calendar/callback?code=42"});
  ASSERT_TRUE(running.wait_for("ready"));
  running.send("invoke plugin:deep-link|get_current {}");
  EXPECT_EQ(running.wait_for("answer "), R"(answer ["velka://calendar/callback?code=42"])");
}

TEST_F(HandoverTest, TheRunningInstanceRegistersTheSchemeForItsExecutable) {
  Peer running({});
  ASSERT_TRUE(running.wait_for("ready"));
  std::ifstream in(home_.path() / "data" / "applications" /
                   "com.quillmoor.velka.url-handler.desktop");
  const std::string entry{std::istreambuf_iterator<char>(in), {}};
  // The entry names the program that is running, here the peer, and %u is where the desktop puts
  // the opened link.
  EXPECT_THAT(entry, testing::HasSubstr(std::string("Exec=\"") + VELKA_INSTANCE_PEER + "\" %u\n"));
  EXPECT_THAT(entry, testing::HasSubstr("MimeType=x-scheme-handler/velka;\n"));
}

TEST_F(HandoverTest, QuitEndsWithZeroAndTheNextStartRunsAnew) {
  {
    Peer running({});
    ASSERT_TRUE(running.wait_for("ready"));
    running.send("quit");
    // The process has to be gone before the next start, or that one would hand over to it and end.
    EXPECT_EQ(running.wait_exit(), 0);
  }
  Peer next({});
  EXPECT_TRUE(next.wait_for("ready"));
}

TEST_F(HandoverTest, ARestartRunsTheProgramAgainAsTheRunningInstance) {
  Peer running({});
  const auto first = running.wait_for("ready");
  ASSERT_TRUE(first);
  // The first ready line is already taken, so the next one can come from the restarted program
  // alone. It carries the process number, which stays equal when the program is replaced inside
  // the same process, and the pipes keep working.
  running.send("invoke plugin:process|restart {}");
  const auto second = running.wait_for("ready");
  ASSERT_TRUE(second) << "the restarted program runs";
  EXPECT_EQ(*second, *first) << "the same process runs the program anew";
  // The restarted program must accept handovers again, not merely run.
  EXPECT_EQ(start_again({"velka://after-restart"}), 0);
  EXPECT_EQ(running.wait_for("event deep-link://new-url"),
            R"(event deep-link://new-url ["velka://after-restart"])");
}

}  // namespace
}  // namespace velka::lib
