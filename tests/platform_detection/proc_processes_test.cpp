/*
 * Checks how a /proc tree is turned into process entries and how a claimed binary name is held
 * against them. The fixture tests write small pid folders under a temporary root and hand that
 * root to the code, so their results do not depend on what runs on the machine. The plain tests
 * read the real /proc and compare with getpid, getppid and /proc/self/exe.
 */
#include "platform/linux/proc_processes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace velka::platform::procfs {
namespace {

namespace fs = std::filesystem;

// A /proc-like folder: <pid>/stat, <pid>/comm and <pid>/exe as the kernel shows them.
class ProcFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/velka-proc.XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array and holds the
    // real path afterwards.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  void add(std::uint32_t pid, const std::string& stat, const std::string& exe_target = {},
           const std::string& comm = {}) {
    const fs::path dir = root_ / std::to_string(pid);
    fs::create_directories(dir);
    // An empty text leaves the file out altogether: add(46, "") makes a folder without a stat.
    if (!stat.empty()) std::ofstream(dir / "stat") << stat;
    if (!comm.empty()) std::ofstream(dir / "comm") << comm << '\n';
    // The target need not exist, because a symlink may dangle and still be read.
    if (!exe_target.empty()) fs::create_symlink(exe_target, dir / "exe");
  }

  fs::path root_;
};

TEST_F(ProcFixture, NamesProcessesAfterTheirExecutableElseTheirCommandName) {
  add(42, "42 (zoom) S 7 42 42 0 -1 4194560 1 0 0 0", "/opt/zoom/zoom");
  add(43, "43 (kworker/0:1-events) I 2 0 0 0 -1 69238880 0 0", "");
  // The kernel appends " (deleted)" to the link once the file is gone; the expected name drops
  // that but keeps the blank in "App Name".
  add(44, "44 (app) S 1 44 44 0", "/usr/lib/app/App Name (deleted)");
  // The name runs to the last closing parenthesis, giving "a) b) c"; after it come the state R and
  // the parent 44.
  add(45, "45 (a) b) c) R 44 45 45 0");  // a command name with blanks and parentheses
  add(46, "");                           // vanished before its stat could be read

  ProcProcesses processes(root_);
  const auto zoom = processes.find(42);
  ASSERT_TRUE(zoom);
  EXPECT_EQ(zoom->pid, 42u);
  EXPECT_EQ(zoom->name, "zoom");
  EXPECT_EQ(zoom->parent_pid, 7u);
  const auto worker = processes.find(43);
  ASSERT_TRUE(worker);
  EXPECT_EQ(worker->name, "kworker/0:1-events");
  EXPECT_EQ(worker->parent_pid, 2u);
  EXPECT_EQ(processes.find(44)->name, "App Name");
  const auto odd = processes.find(45);
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->name, "a) b) c");
  EXPECT_EQ(odd->parent_pid, 44u);
  EXPECT_FALSE(processes.find(46));
  EXPECT_FALSE(processes.find(47));
}

TEST_F(ProcFixture, AMalformedStatLineIsLeftOut) {
  // In turn: no parentheses, nothing after the name, and a parent that is no number. The good
  // entry 53 must still be found beside them.
  add(50, "50 zoom S 1");
  add(51, "51 (zoom)");
  add(52, "52 (zoom) S x");
  add(53, "53 (ok) S 1", "/bin/ok");
  ProcProcesses processes(root_);
  for (const std::uint32_t pid : {50u, 51u, 52u}) EXPECT_FALSE(processes.find(pid)) << pid;
  ASSERT_TRUE(processes.find(53));
  EXPECT_EQ(processes.find(53)->name, "ok");
}

TEST(ProcProcesses, FindsThisProcessWithItsParent) {
  ProcProcesses processes;
  const std::uint32_t self = processes.current_process_id();
  EXPECT_EQ(self, static_cast<std::uint32_t>(::getpid()));
  const auto entry = processes.find(self);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->parent_pid, static_cast<std::uint32_t>(::getppid()));
  EXPECT_EQ(entry->name, fs::read_symlink("/proc/self/exe").filename().string());
  EXPECT_TRUE(processes.find(1));
}

TEST_F(ProcFixture, AClaimedBinaryMustMatchTheExecutableOrTheCommandName) {
  add(60, "60 (zoom) S 1", "/opt/zoom/zoom", "zoom");
  add(61, "61 (averyveryverylo) S 1", "", "averyveryverylo");  // exe unreadable
  struct Case {
    std::uint32_t pid;
    std::string binary;
    bool expected;
  };
  // With a readable exe the whole name must match, so "zoo" fails against "zoom".
  const Case cases[] = {
      {60, "zoom", true},
      {60, "zoo", false},
      {60, "chrome", false},
      {60, "", false},
      {61, "averyveryverylongname", true},  // the command name is its first 15 bytes
      {61, "averyveryverylo", true},
      {61, "somethingelse", false},
      {62, "zoom", false},  // no such process
      {0, "zoom", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(process_runs_binary(root_, c.pid, c.binary), c.expected) << c.pid << " " << c.binary;
  }
}

TEST(ProcProcesses, ThisProcessRunsItsOwnBinary) {
  const std::string own = fs::read_symlink("/proc/self/exe").filename().string();
  const auto self = static_cast<std::uint32_t>(::getpid());
  EXPECT_TRUE(process_runs_binary("/proc", self, own));
  EXPECT_FALSE(process_runs_binary("/proc", self, own + "x"));
  EXPECT_FALSE(process_runs_binary("/proc", 1, own));
}

TEST(ProcProcesses, ParsesOnlyPositiveDecimalIds) {
  EXPECT_EQ(parse_process_id("1234"), 1234u);
  EXPECT_EQ(parse_process_id("4294967295"), 4294967295u);
  // 4294967296 is one more than 32 bits can hold, and the value accepted above is the largest that
  // fits.
  for (const char* bad : {"", "0", "-1", "12a", " 12", "4294967296", "self", "0x10"}) {
    EXPECT_EQ(parse_process_id(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace velka::platform::procfs
