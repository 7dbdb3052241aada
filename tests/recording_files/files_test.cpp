/*
 * Exercises the functions that read, save, remove and reveal recording files against real folders,
 * and with them the rules on which paths they accept. A path guard made of two root folders and a
 * shared set of picked files goes into each of these calls, so a test can be refused, add a pick,
 * and repeat the same call with success. Reading, saving and removing follow different rules, and
 * a pick for one does not open the others. Failures are checked by their exact wording or its
 * start, in the returned error or on stderr. The desktop file manager is tested with small scripts
 * in place of the real programs.
 */
#include "recording/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "recording_files/fixtures.h"

namespace velka::recording {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::ScopedEnv;
using test::TempDir;
using test::write_file;

// The pattern repeats every 251 bytes, which shares no factor with the usual block sizes. Byte 256
// is 5 and not 0, so data read from a block too early or too late does not compare equal.
std::vector<std::uint8_t> counting_bytes(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251);
  return bytes;
}

// Lays out two folders the guard accepts and a third, `elsewhere`, that it does not, with a
// six-byte file in it as the thing to protect. Each guard() call builds a new guard around the
// same `picked_`, so a pick added in the middle of a test counts from the next call on.
class FilesTest : public ::testing::Test {
 protected:
  FilesTest() {
    fs::create_directories(recordings());
    fs::create_directories(temp());
    fs::create_directories(elsewhere());
    write_file(elsewhere() / "secret.txt", "secret");
  }
  fs::path recordings() const { return root_ / "recordings"; }
  fs::path temp() const { return root_ / "tmp"; }
  fs::path elsewhere() const { return root_ / "elsewhere"; }
  PathGuard guard() const { return PathGuard(recordings(), temp(), picked_); }

  TempDir root_;
  std::shared_ptr<PickedFiles> picked_ = std::make_shared<PickedFiles>();
};

TEST_F(FilesTest, SizeOfFilesFoldersAndMissingPaths) {
  write_file(recordings() / "a.wav", counting_bytes(1234));
  write_file(temp() / "empty.ogg", "");
  EXPECT_EQ(recording_file_size(guard(), (recordings() / "a.wav").string()), 1234u);
  EXPECT_EQ(recording_file_size(guard(), (temp() / "empty.ogg").string()), 0u);
  // Only success is checked, because the size reported for a folder depends on the file system.
  EXPECT_TRUE(recording_file_size(guard(), recordings().string()));

  const std::string missing = (recordings() / "gone.wav").string();
  // The missing file lies inside an accepted folder and so gets the system's message. The one
  // outside exists, and its message gives the rule it broke instead.
  EXPECT_EQ(recording_file_size(guard(), missing).error(),
            "failed to stat " + missing + ": No such file or directory");
  const std::string outside = (elsewhere() / "secret.txt").string();
  EXPECT_EQ(recording_file_size(guard(), outside).error(),
            "failed to stat " + outside +
                ": not inside the recordings folder or the application's temporary folder, nor "
                "picked in a file dialog");
  // Nothing but this pick changes between the refused call and the one that answers 6 bytes.
  picked_->add_opened(outside);
  EXPECT_EQ(recording_file_size(guard(), outside), 6u);
}

TEST_F(FilesTest, WholeReadsAnswerTheBytesOrNothing) {
  const auto bytes = counting_bytes(100000);
  write_file(recordings() / "a.ogg", bytes);
  // A successful read is logged to stdout and a failed one to stderr, so each call is captured on
  // its own stream.
  testing::internal::CaptureStdout();
  EXPECT_EQ(read_recording_file(guard(), (recordings() / "a.ogg").string()), bytes);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[Recording] Read 100000 bytes from " + (recordings() / "a.ogg").string() + "\n");

  const std::string outside = (elsewhere() / "secret.txt").string();
  testing::internal::CaptureStderr();
  EXPECT_TRUE(read_recording_file(guard(), outside).empty());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[Recording] Failed to read file " + outside +
                ": not inside the recordings folder or the application's temporary folder, nor "
                "picked in a file dialog\n");

  fs::create_symlink(elsewhere() / "secret.txt", recordings() / "link.ogg");
  // The link's own path lies inside the recordings folder, but its target does not. A check of the
  // path's text alone would hand out the file behind it.
  EXPECT_TRUE(read_recording_file(guard(), (recordings() / "link.ogg").string()).empty());
}

TEST_F(FilesTest, ChunkReadsStopAtTheEndAndAtSixteenMebibytes) {
  const auto bytes = counting_bytes(1000);
  const std::string path = (recordings() / "a.wav").string();
  write_file(path, bytes);
  // The file has 1000 bytes: 100 from offset 990 are cut to the 10 that remain, while offsets 1000
  // and 5000 give nothing.
  struct Case {
    std::uint64_t offset;
    std::uint32_t length;
    std::size_t expected;
  } cases[] = {{0, 10, 10},   {990, 100, 10}, {1000, 10, 0},
               {5000, 10, 0}, {10, 0, 0},     {0, 1000, 1000}};
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    const auto chunk = read_recording_file_chunk(guard(), path, c.offset, c.length);
    // Reaching the end is a normal result for a caller that reads chunk after chunk, so nothing
    // may be logged.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ASSERT_EQ(chunk.size(), c.expected) << c.offset << "+" << c.length;
    // The start is held at the end of `bytes`: for offset 5000 an iterator that far out would be
    // invalid even though no byte is compared.
    EXPECT_TRUE(std::equal(chunk.begin(), chunk.end(),
                           bytes.begin() + static_cast<std::ptrdiff_t>(
                                               std::min<std::uint64_t>(c.offset, bytes.size()))));
  }

  const fs::path big = recordings() / "big.wav";
  { std::ofstream(big).close(); }
  // Grows the empty file to 17 MiB without writing that much data. The request of 20,000,000 bytes
  // is larger still, so only the chunk limit can explain the shorter result.
  fs::resize_file(big, 17 * 1024 * 1024);
  EXPECT_EQ(read_recording_file_chunk(guard(), big.string(), 0, 20'000'000).size(), kMaxChunkBytes);
}

// Reads that fail are logged; an offset at or past the end, however far, is no failure.
TEST_F(FilesTest, ChunkFailuresAreLoggedAndAnswerNothing) {
  const std::string path = (recordings() / "a.wav").string();
  write_file(path, counting_bytes(10));
  const std::string missing = (recordings() / "gone.wav").string();
  // The large offsets sit around the signed 64-bit limit. 2^63 - 1 is the last value a signed file
  // offset can hold, and from 2^63 on a plain conversion would turn negative and make the seek
  // fail. They must behave like any other offset past the end of the ten bytes.
  struct Case {
    std::string path;
    std::uint64_t offset;
    std::string logged;
  } cases[] = {
      {missing, 0, "[Recording] chunk open failed " + missing + ": No such file or directory\n"},
      {recordings().string(), 0,
       "[Recording] chunk open failed " + recordings().string() + ": not a regular file\n"},
      {path, (1ull << 63) - 1, ""},
      {path, 1ull << 63, ""},
      {path, ~0ull, ""},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_TRUE(read_recording_file_chunk(guard(), c.path, c.offset, 10).empty()) << c.offset;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.logged) << c.path << "@" << c.offset;
  }
}

TEST_F(FilesTest, SavesIntoTheRecordingsFolderAndPickedTargetsOnly) {
  const std::string inside = (recordings() / "export.ogg").string();
  // Longer than the five bytes saved next, so leftovers of the old content would show in the
  // comparison.
  write_file(inside, "an older and longer content");
  ASSERT_TRUE(save_bytes_to_file(guard(), inside, counting_bytes(5)));
  EXPECT_EQ(read_file(inside), counting_bytes(5));

  // Saving does not create the folder: the path is accepted, and the error comes from the system.
  const std::string no_folder = (recordings() / "missing" / "x.ogg").string();
  EXPECT_EQ(save_bytes_to_file(guard(), no_folder, counting_bytes(1)).error(),
            "failed to write " + no_folder + ": No such file or directory");

  const std::string outside = (elsewhere() / "clip.ogg").string();
  EXPECT_EQ(save_bytes_to_file(guard(), outside, counting_bytes(1)).error(),
            "failed to write " + outside +
                ": not inside the recordings folder, nor picked in a save dialog");
  // The refusal has to come before the file is opened for writing, or an empty file would be left
  // behind.
  EXPECT_FALSE(fs::exists(outside));
  // Saving asks for a pick of its own kind, kept apart from the files picked for opening.
  picked_->add_save_target(outside);
  ASSERT_TRUE(save_bytes_to_file(guard(), outside, counting_bytes(3)));
  EXPECT_EQ(read_file(outside), counting_bytes(3));

  // A link in the recordings folder is not followed out of it.
  fs::create_symlink(elsewhere() / "secret.txt", recordings() / "link.ogg");
  auto through_link =
      save_bytes_to_file(guard(), (recordings() / "link.ogg").string(), counting_bytes(2));
  // This is the system's message when a file is opened with links not followed and the last part
  // of the path is a link. The six bytes of the target must be untouched.
  ASSERT_FALSE(through_link);
  EXPECT_TRUE(through_link.error().ends_with("Too many levels of symbolic links"));
  EXPECT_EQ(read_file(elsewhere() / "secret.txt").size(), 6u);
}

TEST_F(FilesTest, CleanupRemovesTheFileAndItsSiblings) {
  // Four takes, one for each case: t1 names an existing file with a sibling, t2 names a file that
  // is missing, t3 has three formats, and t4 is named by an ending that is not an audio one.
  for (const char* name :
       {"t1.wav", "t1.ogg", "t2.ogg", "t3.wav", "t3.ogg", "t3.m4a", "t4.wav", "t4.ogg", "t4.txt"}) {
    write_file(recordings() / name, "x");
  }
  testing::internal::CaptureStdout();
  cleanup_recording_file(guard(), (recordings() / "t1.wav").string());
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "[Recording] cleaned up " + (recordings() / "t1.wav").string() + "\n" +
                "[Recording] cleaned up sibling " + (recordings() / "t1.ogg").string() + "\n");
  EXPECT_FALSE(fs::exists(recordings() / "t1.wav"));
  EXPECT_FALSE(fs::exists(recordings() / "t1.ogg"));

  testing::internal::CaptureStderr();
  cleanup_recording_file(guard(), (recordings() / "t2.wav").string());
  // There is no t2.wav. That failure is logged, and the sibling t2.ogg is removed all the same.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[Recording] failed to clean up " +
                                                        (recordings() / "t2.wav").string() +
                                                        ": No such file or directory\n");
  EXPECT_FALSE(fs::exists(recordings() / "t2.ogg"));

  // Both other formats go, so the siblings do not depend on which of the three was named.
  cleanup_recording_file(guard(), (recordings() / "t3.m4a").string());
  EXPECT_FALSE(fs::exists(recordings() / "t3.wav"));
  EXPECT_FALSE(fs::exists(recordings() / "t3.ogg"));

  // Even a .txt path leads to the removal of the recording with the same stem.
  cleanup_recording_file(guard(), (recordings() / "t4.txt").string());
  EXPECT_FALSE(fs::exists(recordings() / "t4.wav"));
}

TEST_F(FilesTest, CleanupTouchesNothingOutsideTheRoots) {
  write_file(elsewhere() / "song.wav", "x");
  write_file(elsewhere() / "song.ogg", "x");
  // Being picked for opening gives the right to read a file, not to delete it, and the sibling
  // song.ogg is spared too.
  picked_->add_opened(elsewhere() / "song.wav");
  testing::internal::CaptureStderr();
  cleanup_recording_file(guard(), (elsewhere() / "song.wav").string());
  EXPECT_TRUE(
      testing::internal::GetCapturedStderr().starts_with("[Recording] failed to clean up "));
  EXPECT_TRUE(fs::exists(elsewhere() / "song.wav"));
  EXPECT_TRUE(fs::exists(elsewhere() / "song.ogg"));

  // A link inside is removed itself; what it points at stays.
  fs::create_symlink(elsewhere() / "song.ogg", temp() / "velka_recording_9.ogg");
  cleanup_recording_file(guard(), (temp() / "velka_recording_9.ogg").string());
  // Looks at the link itself. A plain exists on the path would follow the link and so ask about
  // song.ogg, which must still be there.
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp() / "velka_recording_9.ogg")));
  EXPECT_TRUE(fs::exists(elsewhere() / "song.ogg"));
}

// Notes which of the two methods was called and with what path, then answers `result`. That starts
// out as success, and a test can set it to an error to play a failing desktop.
class RecordingFileManager final : public FileManager {
 public:
  std::expected<void, std::string> open_folder(const fs::path& dir) override {
    calls.push_back("open " + dir.string());
    return result;
  }
  std::expected<void, std::string> show_file(const fs::path& file) override {
    calls.push_back("show " + file.string());
    return result;
  }
  std::vector<std::string> calls;
  std::expected<void, std::string> result;
};

TEST_F(FilesTest, RevealShowsFilesOpensFoldersAndRefusesTheRest) {
  write_file(recordings() / "a.wav", "x");
  RecordingFileManager manager;
  // The answer is either a bool or an error, so comparing with true fails on both false and an
  // error.
  EXPECT_EQ(reveal_in_file_manager(guard(), manager, (recordings() / "a.wav").string()), true);
  EXPECT_EQ(reveal_in_file_manager(guard(), manager, recordings().string()), true);
  // False means that the path is acceptable but nothing is there. A path outside the folders gives
  // an error instead, and neither of the two reaches the manager, so `calls` holds only the first
  // two requests.
  EXPECT_EQ(reveal_in_file_manager(guard(), manager, (recordings() / "gone.wav").string()), false);
  const std::string outside = (elsewhere() / "secret.txt").string();
  auto refused = reveal_in_file_manager(guard(), manager, outside);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with(outside + ": not inside")) << refused.error();
  EXPECT_EQ(manager.calls, (std::vector<std::string>{"show " + (recordings() / "a.wav").string(),
                                                     "open " + recordings().string()}));

  // From here on the manager itself fails, and its message comes back behind a prefix instead of
  // turning into false.
  manager.result = std::unexpected(std::string("No such file or directory"));
  EXPECT_EQ(reveal_in_file_manager(guard(), manager, (recordings() / "a.wav").string()).error(),
            "Failed to invoke the file manager: No such file or directory");
}

TEST(FileUri, PercentEncodesEverythingButUnreservedBytes) {
  // The space becomes %20, the comma %2C, and the letter ü two escapes, one for each of its UTF-8
  // bytes. The slashes stay as they are, since they separate the parts of the path.
  EXPECT_EQ(file_uri("/home/u/a b/\xC3\xBC,x~_-.wav"), "file:///home/u/a%20b/%C3%BC%2Cx~_-.wav");
}

// Fake dbus-send and xdg-open on PATH that append their arguments to a log.
class DesktopFileManagerTest : public ::testing::Test {
 protected:
  // The script logs one line with its name and arguments and then ends with the given code, so a
  // test can choose whether the program succeeds. It needs the execute permission to be found as a
  // program, and `bin_` has to exist first.
  void install(const std::string& name, int exit_code) {
    const fs::path script = bin_ / name;
    write_file(script, "#!/bin/sh\necho \"" + name + " $*\" >> " + log_.string() + "\nexit " +
                           std::to_string(exit_code) + "\n");
    fs::permissions(script, fs::perms::owner_all);
  }
  // Waits until the log has `lines` lines; the programs run detached.
  std::vector<std::string> log_lines(std::size_t lines) {
    std::vector<std::string> read;
    // Tries 500 times with 10 ms between, so it gives up after about five seconds. It then returns
    // the lines it has, and the caller's comparison reports the shortfall.
    for (int attempt = 0; attempt < 500; ++attempt) {
      std::ifstream in(log_);
      // Each attempt reads the log from its start again, so lines from the last attempt would
      // count twice. A log that does not exist yet simply gives no lines.
      read.clear();
      for (std::string line; std::getline(in, line);) read.push_back(line);
      if (read.size() >= lines) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return read;
  }

  // The order matters, since the paths below are built from this one. PATH holds nothing but
  // `bin_`, so a program that was not installed there is missing for the code under test, whatever
  // the machine offers.
  TempDir root_;
  fs::path bin_ = root_ / "bin";
  fs::path log_ = root_ / "calls.log";
  ScopedEnv path_{"PATH", (root_ / "bin").string()};
};

TEST_F(DesktopFileManagerTest, AsksTheFileManagerToShowTheItem) {
  fs::create_directory(bin_);
  install("dbus-send", 0);
  install("xdg-open", 0);
  ASSERT_TRUE(desktop_file_manager()->show_file("/data/my take.wav"));
  // The path travels as a file URI, which is why the space in "my take.wav" appears as %20.
  EXPECT_EQ(log_lines(1),
            (std::vector<std::string>{
                "dbus-send --session --print-reply --dest=org.freedesktop.FileManager1 "
                "--type=method_call /org/freedesktop/FileManager1 "
                "org.freedesktop.FileManager1.ShowItems array:string:file:///data/my%20take.wav "
                "string:"}));
}

TEST_F(DesktopFileManagerTest, FallsBackToOpeningTheFolder) {
  fs::create_directory(bin_);
  // The program starts but reports failure, as when no file manager answers. Both programs then
  // log a line, and the second shows the parent folder /data and not the file.
  install("dbus-send", 1);
  install("xdg-open", 0);
  ASSERT_TRUE(desktop_file_manager()->show_file("/data/a.wav"));
  const auto lines = log_lines(2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "xdg-open /data");

  // Now the program is missing altogether instead of failing, and the fallback must be the same.
  // The log is deleted so that lines from the earlier call do not satisfy the wait.
  fs::remove(bin_ / "dbus-send");
  fs::remove(log_);
  ASSERT_TRUE(desktop_file_manager()->show_file("/data/a.wav"));
  EXPECT_EQ(log_lines(1), (std::vector<std::string>{"xdg-open /data"}));
  fs::remove(log_);
  // Here the given path is itself the folder to open, so it is passed on whole and not cut to its
  // parent.
  ASSERT_TRUE(desktop_file_manager()->open_folder("/data/folder"));
  EXPECT_EQ(log_lines(1), (std::vector<std::string>{"xdg-open /data/folder"}));

  // With both programs gone the error names xdg-open, the last one tried.
  fs::remove(bin_ / "xdg-open");
  auto none = desktop_file_manager()->show_file("/data/a.wav");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "xdg-open: No such file or directory");
}

}  // namespace
}  // namespace velka::recording
