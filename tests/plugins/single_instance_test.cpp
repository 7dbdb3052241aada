#include "framework/plugins/single_instance.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <future>

#include "framework/plugins/runtime_dir.h"
#include "plugins/plugin_test_support.h"

namespace velka::framework::plugins {
namespace {

class InstanceGuardTest : public ::testing::Test {
 protected:
  InstanceGuard::Outcome acquire(const Handover& handover, InstanceGuard::Receiver receiver = {}) {
    auto outcome = InstanceGuard::acquire(
        dir_.path(), "com.example.app", handover, receiver ? receiver : [](Handover) {});
    EXPECT_TRUE(outcome) << outcome.error();
    return outcome ? std::move(*outcome) : InstanceGuard::Outcome{};
  }

  test::TempDir dir_;
};

TEST_F(InstanceGuardTest, ALaterStartHandsItsCommandLineToTheRunningInstance) {
  std::promise<Handover> received;
  auto first =
      acquire({"/first", {"velka"}}, [&](Handover h) { received.set_value(std::move(h)); });
  ASSERT_TRUE(first.guard);
  EXPECT_FALSE(first.handed_over);

  const Handover sent{"/home/user/some dir",
                      {"/usr/bin/velka", "velka://auth#a=1\nb", std::string("\xff\x00z", 3), ""}};
  auto second = acquire(sent);
  EXPECT_TRUE(second.handed_over);
  EXPECT_FALSE(second.guard);
  EXPECT_EQ(received.get_future().get(), sent);
}

TEST_F(InstanceGuardTest, TheNextStartAfterTheInstanceEndedRunsAgain) {
  acquire({"/", {"velka"}}).guard.reset();
  auto again = acquire({"/", {"velka"}});
  EXPECT_TRUE(again.guard);
  EXPECT_FALSE(again.handed_over);
}

TEST_F(InstanceGuardTest, AStaleSocketFromAnEndedInstanceIsReplaced) {
  std::filesystem::create_directories(dir_.path());
  std::ofstream(dir_.path() / "com.example.app.sock") << "left behind";
  std::promise<Handover> received;
  auto first = acquire({"/", {"velka"}}, [&](Handover h) { received.set_value(std::move(h)); });
  ASSERT_TRUE(first.guard);
  EXPECT_TRUE(acquire({"/", {"velka", "x"}}).handed_over);
  EXPECT_EQ(received.get_future().get().args, (std::vector<std::string>{"velka", "x"}));
}

TEST(PrivateRuntimeDir, IsAFolderOfThisUserAtMode0700) {
  test::TempDir runtime;
  test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
  std::filesystem::create_directory(runtime.path() / "velka");
  ::chmod((runtime.path() / "velka").c_str(), 0755);
  auto dir = private_runtime_dir();
  ASSERT_TRUE(dir) << dir.error();
  EXPECT_EQ(*dir, runtime.path() / "velka");
  struct stat info {};
  ASSERT_EQ(::stat(dir->c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700);
}

TEST(PrivateRuntimeDir, ASymbolicLinkInItsPlaceIsRefused) {
  test::TempDir runtime;
  test::TempDir elsewhere;
  test::ScopedEnv env("XDG_RUNTIME_DIR", runtime.path().string());
  std::filesystem::create_directory_symlink(elsewhere.path(), runtime.path() / "velka");
  EXPECT_FALSE(private_runtime_dir());
}

TEST(PrivateRuntimeDir, WithoutARuntimeFolderItLivesInTheTemporaryFolder) {
  test::TempDir tmp;
  test::ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
  test::ScopedEnv tmpdir("TMPDIR", tmp.path().string());
  auto dir = private_runtime_dir();
  ASSERT_TRUE(dir) << dir.error();
  EXPECT_EQ(*dir, tmp.path() / ("velka-" + std::to_string(::geteuid())));
}

}  // namespace
}  // namespace velka::framework::plugins
