/*
 * Exercises the guard that keeps one instance per application name and, separately, the choice of
 * a private runtime folder. The first acquire() in a folder gets a guard and serves a socket
 * there; a later one sends its path and arguments over that socket and reports a handover instead
 * of getting a guard. Promises carry what the first instance's receiver got back to the test. A
 * guard has to stay alive while others start, since dropping it ends the instance.
 */
#include "framework/plugins/single_instance.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>

#include "base/fd.h"
#include "framework/plugins/runtime_dir.h"
#include "plugins/plugin_test_support.h"

namespace velka::framework::plugins {
namespace {

// One temporary folder serves all starts within a test, so they compete for the same name, while
// another test gets a fresh folder.
class InstanceGuardTest : public ::testing::Test {
 protected:
  InstanceGuard::Outcome acquire(const Handover& handover, InstanceGuard::Receiver receiver = {}) {
    // An empty receiver is replaced by one that ignores the handover, for starts whose received
    // data a test does not check.
    auto outcome = InstanceGuard::acquire(
        dir_.path(), "com.example.app", handover, receiver ? receiver : [](Handover) {});
    EXPECT_TRUE(outcome) << outcome.error();
    // A failure marks the test as failed and gives an empty outcome, so the lines that follow can
    // still read its fields.
    return outcome ? std::move(*outcome) : InstanceGuard::Outcome{};
  }

  test::TempDir dir_;
};

TEST_F(InstanceGuardTest, ALaterStartHandsItsCommandLineToTheRunningInstance) {
  // Declared before first, so it outlives the guard whose receiver refers to it. A promise takes
  // one value, so this receiver is good for one handover.
  std::promise<Handover> received;
  auto first =
      acquire({"/first", {"velka"}}, [&](Handover h) { received.set_value(std::move(h)); });
  ASSERT_TRUE(first.guard);
  EXPECT_FALSE(first.handed_over);

  // A newline, a byte that is not UTF-8, a NUL inside the text and an empty argument must all
  // arrive unchanged. The length of 3 is needed because the literal would otherwise end at its
  // NUL.
  const Handover sent{"/home/user/some dir",
                      {"/usr/bin/velka", "velka://auth#a=1\nb", std::string("\xff\x00z", 3), ""}};
  auto second = acquire(sent);
  EXPECT_TRUE(second.handed_over);
  EXPECT_FALSE(second.guard);
  // get() waits until the receiver has run, so the comparison does not depend on timing.
  EXPECT_EQ(received.get_future().get(), sent);
}

TEST_F(InstanceGuardTest, TheNextStartAfterTheInstanceEndedRunsAgain) {
  // Resetting the guard ends the first instance before the next start is tried.
  acquire({"/", {"velka"}}).guard.reset();
  auto again = acquire({"/", {"velka"}});
  EXPECT_TRUE(again.guard);
  EXPECT_FALSE(again.handed_over);
}

TEST_F(InstanceGuardTest, AStaleSocketFromAnEndedInstanceIsReplaced) {
  std::filesystem::create_directories(dir_.path());
  // A plain file takes the socket's name, with nothing listening behind it. The start has to
  // replace it and then serve a later start.
  std::ofstream(dir_.path() / "com.example.app.sock") << "left behind";
  std::promise<Handover> received;
  auto first = acquire({"/", {"velka"}}, [&](Handover h) { received.set_value(std::move(h)); });
  ASSERT_TRUE(first.guard);
  EXPECT_TRUE(acquire({"/", {"velka", "x"}}).handed_over);
  EXPECT_EQ(received.get_future().get().args, (std::vector<std::string>{"velka", "x"}));
}

// Connections that send nothing, or only part of a handover, hold up no one: a genuine later
// start is served at once, and the partial ones are closed after their time.
TEST_F(InstanceGuardTest, IdleAndSlowConnectionsDoNotHoldUpAHandover) {
  std::promise<Handover> received;
  auto first = acquire({"/", {"velka"}}, [&](Handover h) { received.set_value(std::move(h)); });
  ASSERT_TRUE(first.guard);
  const auto socket_path = dir_.path() / "com.example.app.sock";
  // Connects as a bare client, sends the given bytes and returns the open descriptor, so the
  // instance sees a connection that is neither complete nor closed.
  auto connect_idle = [&](std::string_view sent) {
    base::Fd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying at most one byte less than the array leaves the final zero from address{} as the
    // terminator.
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_TRUE(base::send_all(fd.get(), sent));
    return fd;
  };
  // The last entry states its length of 10 because a plain literal would be cut at its first NUL,
  // after five bytes.
  struct Case {
    const char* what;
    std::string_view sent;
  } cases[] = {
      {"idle", ""},
      {"idle", ""},
      {"idle", ""},
      {"half a header", "VLK"},
      {"a header promising more", std::string_view("VLK1\x10\0\0\0\1\0", 10)},
  };
  // Keeps the descriptors open during the handover; destroying them would close the connections.
  std::vector<base::Fd> idle;
  for (const auto& c : cases) idle.push_back(connect_idle(c.sent));

  const auto started = std::chrono::steady_clock::now();
  auto second = acquire({"/", {"velka", "velka://x"}});
  EXPECT_TRUE(second.handed_over);
  // The bound shows that the handover did not wait for the idle connections, which are given up to
  // five seconds each to close below.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
  EXPECT_EQ(received.get_future().get().args, (std::vector<std::string>{"velka", "velka://x"}));

  // The idle ones are closed by the instance after its time limit.
  for (auto& fd : idle) {
    // A closed peer makes the socket readable, so poll returns 1 and recv returns 0. A connection
    // still open would run into the timeout and make poll return 0.
    pollfd closed{fd.get(), POLLIN, 0};
    EXPECT_EQ(::poll(&closed, 1, 5000), 1);
    char byte = 0;
    EXPECT_EQ(::recv(fd.get(), &byte, 1, 0), 0);
  }
}

TEST(PrivateRuntimeDir, IsAFolderOfThisUserAtMode0700) {
  test::TempDir runtime;
  test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
  // The folder exists beforehand and is given mode 0755, so the test shows that an existing folder
  // is tightened to 0700 and not taken as it is.
  std::filesystem::create_directory(runtime.path() / "velka");
  ::chmod((runtime.path() / "velka").c_str(), 0755);
  auto dir = private_runtime_dir();
  ASSERT_TRUE(dir) << dir.error();
  EXPECT_EQ(*dir, runtime.path() / "velka");
  struct stat info {};
  ASSERT_EQ(::stat(dir->c_str(), &info), 0);
  // The mask drops the file type bits of st_mode and leaves the permissions.
  EXPECT_EQ(info.st_mode & 0777, 0700);
}

TEST(PrivateRuntimeDir, ASymbolicLinkInItsPlaceIsRefused) {
  test::TempDir runtime;
  test::TempDir elsewhere;
  test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
  // The link leads to an existing folder, so the link itself is the ground for the refusal.
  std::filesystem::create_directory_symlink(elsewhere.path(), runtime.path() / "velka");
  EXPECT_FALSE(private_runtime_dir());
}

TEST(PrivateRuntimeDir, WithoutARuntimeFolderItLivesInTheTemporaryFolder) {
  test::TempDir tmp;
  test::ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
  test::ScopedEnv tmpdir("TMPDIR", tmp.path().string());
  auto dir = private_runtime_dir();
  ASSERT_TRUE(dir) << dir.error();
  // The temporary folder may be shared, so the name carries the effective user id: for user 1000
  // it is "velka-1000".
  EXPECT_EQ(*dir, tmp.path() / ("velka-" + std::to_string(::geteuid())));
}

}  // namespace
}  // namespace velka::framework::plugins
