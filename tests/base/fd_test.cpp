#include "base/fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "base/log_text.h"
#include "support/temp_dir.h"

namespace velka::base {
namespace {

namespace fs = std::filesystem;
using test_support::TempDir;

// Only a regular file opens; a FIFO or a folder is refused at once, for reading and for writing,
// whether or not a peer has the FIFO open.
TEST(OpenRegularFile, RefusesAnythingButARegularFileWithoutWaiting) {
  TempDir dir;
  std::ofstream(dir / "file") << "x";
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  struct Case {
    fs::path path;
    int flags;
    std::string error;  // empty: opens
  } cases[] = {
      {dir / "file", O_RDONLY, ""},
      {dir / "file", O_WRONLY, ""},
      {dir / "new", O_WRONLY | O_CREAT, ""},
      {dir / "fifo", O_RDONLY, "not a regular file"},
      {dir / "fifo", O_WRONLY, "not a regular file"},
      {dir / "fifo", O_WRONLY | O_CREAT, "not a regular file"},
      {dir.path(), O_RDONLY, "not a regular file"},
      {dir / "missing", O_RDONLY, "No such file or directory"},
  };
  for (const auto& c : cases) {
    auto fd = open_regular_file(c.path, c.flags);
    if (c.error.empty()) {
      ASSERT_TRUE(fd) << c.path << ": " << fd.error();
      EXPECT_EQ(::fcntl(fd->get(), F_GETFL) & O_NONBLOCK, 0) << c.path;
    } else {
      ASSERT_FALSE(fd) << c.path;
      EXPECT_EQ(fd.error(), c.error) << c.path;
    }
  }
  // With a reader on the FIFO, opening it for writing would succeed at once; it is still refused.
  const int reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(open_regular_file(dir / "fifo", O_WRONLY).error(), "not a regular file");
  ::close(reader);
}

TEST(CreateNewFile, NeverOpensAnExistingFileAndNumbersTheNextName) {
  TempDir dir;
  std::ofstream(dir / "take.ogg") << "earlier";
  fs::create_directory(dir / "take_2.ogg");
  auto file = create_new_file(dir / "take.ogg");
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(file->path, dir / "take_3.ogg");
  EXPECT_TRUE(create_new_file(dir / "plain"));
  EXPECT_EQ(create_new_file(dir / "plain")->path, dir / "plain_2");

  std::ofstream(dir / "full.wav") << "x";
  EXPECT_EQ(create_new_file(dir / "full.wav", 0644, 1).error(), "File exists");
  // Only a taken name moves on: a missing folder fails at the first name.
  EXPECT_EQ(create_new_file(dir / "missing" / "a.wav").error(), "No such file or directory");
  std::ifstream earlier(dir / "take.ogg");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(earlier), {}), "earlier");
}

TEST(EscapeControls, KeepsTheTextOnOneLine) {
  struct Case {
    std::string text;
    std::string escaped;
  } cases[] = {
      {"plain /path/ü.wav", "plain /path/ü.wav"},
      {"a\nb", "a\\nb"},
      {"a\r\nb\tc", "a\\r\\nb\\tc"},
      {std::string("nul\0bell", 8) + "\x07" + "del\x7f", "nul\\x00bell\\x07del\\x7f"},
  };
  for (const auto& c : cases) EXPECT_EQ(escape_controls(c.text), c.escaped);
}

}  // namespace
}  // namespace velka::base
