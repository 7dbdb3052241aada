/*
 * Checks which file names count as takes, how leftover takes are filtered, merged, ordered and
 * described, and which files the orphan sweep deletes. The listing tests write files into
 * temporary folders, then set their modification times relative to kNow and pass the same kNow to
 * list_leftover_recordings, so ages don't depend on the real clock. The write must come before the
 * time is set, because writing updates the modification time. The sweep tests need no ages: they
 * compare the returned count with what is left on disk.
 */
#include "recording/leftovers.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include "recording_files/fixtures.h"

namespace velka::recording {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using std::chrono::system_clock;
using test::TempDir;
using test::write_file;

// Modification times are set relative to a fixed "now".
const system_clock::time_point kNow = system_clock::time_point(1'700'000'000s);

// Must run after the last write to `path`. The ASSERT needs a function returning void and leaves
// only this helper, so a calling test records the failure and goes on.
void set_mtime(const fs::path& path, system_clock::time_point when) {
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(when.time_since_epoch()).count();
  const timeval time{micros / 1'000'000, micros % 1'000'000};
  const timeval times[2] = {time, time};
  ASSERT_EQ(utimes(path.c_str(), times), 0) << path;
}

// A mono 16-bit WAV of `size` bytes in all, written `age` before kNow.
void write_wav(const fs::path& path, std::size_t size, system_clock::duration age = 1h,
               std::uint32_t rate = 48000) {
  // `size` must be at least 44, the header's length, or the unsigned subtraction wraps to a huge
  // count. The samples are all zero.
  write_file(path, test::wav_bytes({.sample_rate = rate}, std::vector<std::uint8_t>(size - 44)));
  set_mtime(path, kNow - age);
}

void write_ogg(const fs::path& path, std::size_t size, system_clock::duration age = 1h) {
  // The filler is one repeated byte and no real Ogg stream, so a listing can't learn a length or
  // rate by parsing it.
  write_file(path, std::vector<std::uint8_t>(size, 0x4F));
  set_mtime(path, kNow - age);
}

// Keeps the order of `files`, so comparing the result checks the sorting as well as the contents.
std::vector<std::string> names(const std::vector<recording::RecordingFile>& files) {
  std::vector<std::string> out;
  for (const auto& file : files) out.push_back(fs::path(file.file_path).filename().string());
  return out;
}

TEST(TakeFileName, NeedsThePrefixAndALowerCaseExtension) {
  EXPECT_TRUE(is_take_file_name("velka_recording_1700000000.wav"));
  EXPECT_TRUE(is_take_file_name("velka_recording_1700000000.ogg"));
  // Nothing is required between the prefix and the extension.
  EXPECT_TRUE(is_take_file_name("velka_recording_.wav"));
  EXPECT_FALSE(is_take_file_name("velka_recording_1700000000.WAV"));
  EXPECT_FALSE(is_take_file_name("velka_recording_1700000000.m4a"));
  EXPECT_FALSE(is_take_file_name("velka_recording_1700000000"));
  EXPECT_FALSE(is_take_file_name("velka_import_x_1.ogg"));
  EXPECT_FALSE(is_take_file_name("Velka_recording_1.wav"));
  // The byte 0xFF never occurs in valid UTF-8, so this name is refused although its prefix and
  // extension both match.
  EXPECT_FALSE(is_take_file_name("velka_recording_\xFF.wav"));
}

TEST(LeftoverListing, DescribesEachKindOfTake) {
  TempDir dir;
  // One second of mono 16-bit audio at 48 kHz takes 96000 bytes, so this is 2 s after the header.
  write_wav(dir / "velka_recording_1.wav", 44 + 96000 * 2, 2h);
  write_wav(dir / "velka_recording_2.wav", 44 + 44100 * 2, 1h, 44100);
  write_ogg(dir / "velka_recording_3.ogg", 400000, 3h);
  // Large enough to pass the size threshold, so only its unreadable header sets this file apart.
  write_file(dir / "velka_recording_4.wav", std::vector<std::uint8_t>(2048, 'x'));
  // The extra 250 ms shows that modified_ms keeps milliseconds and isn't rounded to seconds.
  set_mtime(dir / "velka_recording_4.wav", kNow - 4h + 250ms);

  const auto files = list_leftover_recordings({dir.path()}, kNow);
  // Newest first: the ages are 1 h, 2 h, 3 h and just under 4 h, while the files were written in
  // another order.
  ASSERT_EQ(names(files),
            (std::vector<std::string>{"velka_recording_2.wav", "velka_recording_1.wav",
                                      "velka_recording_3.ogg", "velka_recording_4.wav"}));
  EXPECT_EQ(files[0].sample_rate, 44100u);
  EXPECT_DOUBLE_EQ(files[0].duration_sec, 1.0);
  EXPECT_EQ(files[1].file_path, (dir / "velka_recording_1.wav").string());
  EXPECT_EQ(files[1].file_size, 44u + 96000 * 2);
  EXPECT_DOUBLE_EQ(files[1].duration_sec, 2.0);
  EXPECT_EQ(files[1].sample_rate, 48000u);
  // kNow less 2 h is 1'700'000'000 - 7'200 = 1'699'992'800 s, here in milliseconds.
  EXPECT_EQ(files[1].modified_ms, 1'699'992'800'000u);
  EXPECT_EQ(files[2].sample_rate, 48000u);
  // An Ogg duration is estimated from the size: 400000 bytes for 100 s means 4000 bytes a second.
  EXPECT_DOUBLE_EQ(files[2].duration_sec, 100.0);
  // An unreadable header still lists, at 44100 Hz and no duration.
  EXPECT_EQ(files[3].sample_rate, 44100u);
  EXPECT_DOUBLE_EQ(files[3].duration_sec, 0.0);
  EXPECT_EQ(files[3].modified_ms, 1'699'985'600'250u);
}

// Both limits are inclusive: 1024 bytes and 30 s are listed, 1023 bytes and 29 s are not. A
// modification time ten minutes ahead of `now` doesn't count as too recent.
TEST(LeftoverListing, SizeAndAgeThresholds) {
  TempDir dir;
  write_wav(dir / "velka_recording_small.wav", 1023);
  write_wav(dir / "velka_recording_1k.wav", 1024);
  write_wav(dir / "velka_recording_29s.wav", 4096, 29s);
  write_wav(dir / "velka_recording_30s.wav", 4096, 30s);
  write_wav(dir / "velka_recording_future.wav", 4096, -10min);
  auto listed = names(list_leftover_recordings({dir.path()}, kNow));
  // Order isn't the subject here, so sorting by name lets the expected list be written plainly.
  std::ranges::sort(listed);
  EXPECT_EQ(listed, (std::vector<std::string>{"velka_recording_1k.wav", "velka_recording_30s.wav",
                                              "velka_recording_future.wav"}));
}

// Files sharing a name without its extension are one take, even across folders, and a single file
// stands for it. For "a" and "d" the Ogg file wins although the WAV is newer; for "b" the copy
// aged 90 min beats the one aged 2 h; for "c" the ages tie and the folder given first wins.
TEST(LeftoverListing, PrefersOggThenTheLaterFileThenTheFirstMet) {
  TempDir first;
  TempDir second;
  write_wav(first / "velka_recording_a.wav", 4096, 1h);
  write_ogg(first / "velka_recording_a.ogg", 4096, 5h);
  write_wav(first / "velka_recording_b.wav", 4096, 2h);
  write_wav(second / "velka_recording_b.wav", 4096, 90min);
  write_wav(first / "velka_recording_c.wav", 4096, 3h);
  write_wav(second / "velka_recording_c.wav", 4096, 3h);
  write_ogg(second / "velka_recording_d.ogg", 4096, 4h);
  write_wav(second / "velka_recording_d.wav", 4096, 1min);

  const auto files = list_leftover_recordings({first.path(), second.path()}, kNow);
  std::vector<std::string> paths;
  for (const auto& file : files) paths.push_back(file.file_path);
  // The order follows the age of the file chosen for each take: 90 min, 3 h, 4 h, 5 h. The newer
  // WAV files that lost have no say, or "d" with its WAV aged 1 min would come first.
  EXPECT_EQ(paths, (std::vector<std::string>{(second / "velka_recording_b.wav").string(),
                                             (first / "velka_recording_c.wav").string(),
                                             (second / "velka_recording_d.ogg").string(),
                                             (first / "velka_recording_a.ogg").string()}));
  // The same folder named twice lists each file once.
  EXPECT_EQ(list_leftover_recordings({first.path(), first.path()}, kNow).size(), 3u);
}

TEST(LeftoverListing, UnfinalisedTakesListWithTheirLengthAndEmptyOnesDoNot) {
  TempDir dir;
  // Header sizes left at 0: 3 s of audio at 16 kHz follows.
  write_file(dir / "velka_recording_crash.wav",
             test::wav_bytes({.sample_rate = 16000, .declared_data_bytes = 0},
                             std::vector<std::uint8_t>(16000 * 2 * 3)));
  set_mtime(dir / "velka_recording_crash.wav", kNow - 1h);
  // A finalised header declaring no samples, padded past 1024 bytes by a chunk before "data".
  std::vector<std::uint8_t> empty = test::wav_bytes({}, {});
  // The first 36 bytes are the RIFF header and the "fmt " chunk; the 8 left over are the "data"
  // tag and its zero size, added back after the filler chunk.
  std::vector<std::uint8_t> padded(empty.begin(), empty.begin() + 36);
  for (char c : std::string_view("JUNK")) padded.push_back(static_cast<std::uint8_t>(c));
  test::put_le(padded, 2000, 4);
  // The file ends up at 36 + 8 + 2000 + 8 = 2052 bytes, so its absence from the list is due to
  // having no samples and not to its size.
  padded.resize(padded.size() + 2000);
  padded.insert(padded.end(), empty.begin() + 36, empty.end());
  write_file(dir / "velka_recording_empty.wav", padded);
  set_mtime(dir / "velka_recording_empty.wav", kNow - 1h);

  const auto files = list_leftover_recordings({dir.path()}, kNow);
  ASSERT_EQ(names(files), (std::vector<std::string>{"velka_recording_crash.wav"}));
  EXPECT_EQ(files[0].sample_rate, 16000u);
  EXPECT_DOUBLE_EQ(files[0].duration_sec, 3.0);
}

// A listed duration never claims more than the bytes on disk hold, and a take whose header was
// last written before its process died lists all that is on disk.
TEST(LeftoverListing, DurationsComeFromTheBytesOnDisk) {
  const std::vector<std::uint8_t> one_second(48000 * 2);
  // Each case sets the size the header declares against the bytes written. "killed" declares 57600
  // bytes, or 0.6 s, yet lists the full second on disk; the two "claims" cases are cut down to
  // that second; "odd" has one byte too few for another sample, which adds nothing.
  struct Case {
    const char* name;
    std::optional<std::uint32_t> declared;
    std::size_t data_bytes;
    double duration;
  } cases[] = {
      {"velka_recording_claims_10s.wav", 48000 * 2 * 10, one_second.size(), 1.0},
      {"velka_recording_claims_4gib.wav", 0xFFFFFFFF, one_second.size(), 1.0},
      {"velka_recording_killed.wav", 48000 * 2 * 6 / 10, one_second.size(), 1.0},
      {"velka_recording_odd.wav", std::nullopt, one_second.size() + 1, 1.0},
  };
  for (const auto& c : cases) {
    // A new folder for each case keeps earlier files out, so exactly one result is expected.
    TempDir dir;
    write_file(dir / c.name, test::wav_bytes({.declared_data_bytes = c.declared},
                                             std::vector<std::uint8_t>(c.data_bytes)));
    set_mtime(dir / c.name, kNow - 1h);
    const auto files = list_leftover_recordings({dir.path()}, kNow);
    ASSERT_EQ(files.size(), 1u) << c.name;
    EXPECT_DOUBLE_EQ(files[0].duration_sec, c.duration) << c.name;
  }
}

// The files have a size and age that would be listed, so only the name, the link or the folder can
// be what excludes them.
TEST(LeftoverListing, IgnoresOtherNamesLinksAndMissingFolders) {
  TempDir dir;
  TempDir elsewhere;
  write_wav(dir / "velka_recording_1.WAV", 4096);
  write_wav(dir / "velka_recording_1.m4a", 4096);
  write_wav(dir / "notes.wav", 4096);
  write_wav(elsewhere / "velka_recording_2.wav", 4096);
  // The link has a valid take name and leads to a valid take, but links aren't listed. The
  // target's own folder isn't passed in, so it can't appear by itself either.
  fs::create_symlink(elsewhere / "velka_recording_2.wav", dir / "velka_recording_3.wav");
  // A folder that doesn't exist adds nothing and doesn't stop the others from being scanned.
  EXPECT_TRUE(list_leftover_recordings({dir.path(), dir / "missing"}, kNow).empty());
  EXPECT_TRUE(list_leftover_recordings({}, kNow).empty());
}

// Four files qualify: takes 1, 2 as WAV, 2 as Ogg, and 3. The recordings folder is passed twice,
// yet its files count once.
TEST(OrphanSweep, RemovesTakeFilesFromEveryFolderOnce) {
  TempDir data;
  const fs::path recordings = data / "recordings";
  const fs::path temp = data / "tmp";
  fs::create_directories(recordings);
  fs::create_directories(temp);
  for (const fs::path& file :
       {data / "velka_recording_1.wav", recordings / "velka_recording_2.wav",
        recordings / "velka_recording_2.ogg", temp / "velka_recording_3.ogg",
        recordings / "velka_recording_4.m4a", recordings / "velka_recording_5.WAV",
        recordings / "keep.txt", temp / "velka_import_x_1.ogg"}) {
    // One byte, written just now: unlike the listing, the sweep applies no minimum size or age.
    write_file(file, "x");
  }
  // A folder with a take's name must survive, and so must a take inside a subfolder, since the
  // sweep doesn't descend.
  fs::create_directory(recordings / "velka_recording_6.wav");
  fs::create_directories(recordings / "sub");
  write_file(recordings / "sub" / "velka_recording_7.wav", "x");
  write_file(data / "target.txt", "x");
  // Neither the link nor its target may be removed, though the link's name matches.
  fs::create_symlink(data / "target.txt", temp / "velka_recording_8.wav");

  // Capturing has to start before the sweep, whose log line goes to standard output and is
  // compared below.
  testing::internal::CaptureStdout();
  EXPECT_EQ(count_removed_orphans({data.path(), recordings, temp, recordings}, {}), 4u);
  const std::string log = testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("[Recording] cleaned up orphan artifact " +
                     (recordings / "velka_recording_2.ogg").string() + "\n"),
            std::string::npos);
  for (const fs::path& kept :
       {recordings / "velka_recording_4.m4a", recordings / "velka_recording_5.WAV",
        recordings / "keep.txt", temp / "velka_import_x_1.ogg",
        recordings / "velka_recording_6.wav", recordings / "sub" / "velka_recording_7.wav",
        data / "target.txt", temp / "velka_recording_8.wav"}) {
    // symlink_status looks at the entry itself, so for the link this proves that the link remains,
    // not just the file it leads to.
    EXPECT_TRUE(fs::exists(fs::symlink_status(kept))) << kept;
  }
  EXPECT_EQ(count_removed_orphans({data.path(), recordings, temp}, {}), 0u);
}

// Keep paths match by file name without folder or extension. Keeping velka_recording_1.wav also
// spares the Ogg file beside it, and a path in another folder spares velka_recording_3.ogg here,
// so only take 2 goes.
TEST(OrphanSweep, KeepsTheTakesNamedByKeepPaths) {
  TempDir dir;
  for (const char* name : {"velka_recording_1.wav", "velka_recording_1.ogg",
                           "velka_recording_2.wav", "velka_recording_3.ogg"}) {
    write_file(dir / name, "x");
  }
  EXPECT_EQ(count_removed_orphans({dir.path()}, {(dir / "velka_recording_1.wav").string(),
                                                 "/elsewhere/velka_recording_3.wav"}),
            1u);
  EXPECT_TRUE(fs::exists(dir / "velka_recording_1.wav"));
  EXPECT_TRUE(fs::exists(dir / "velka_recording_1.ogg"));
  EXPECT_FALSE(fs::exists(dir / "velka_recording_2.wav"));
  EXPECT_TRUE(fs::exists(dir / "velka_recording_3.ogg"));
}

}  // namespace
}  // namespace velka::recording
