/*
 * Checks the conversion of an imported audio file to mono 48 kHz Opus in Ogg, from the pure
 * helpers up to whole runs. The first tests pin name cleaning, the output path, the ffmpeg
 * argument list and the trimming of its error text. The fixture tests then build inputs with the
 * real ffmpeg under a temporary root, convert them through a path guard, and probe the result or
 * compare the exact error. A shell script takes ffmpeg's place where a run has to stall, overrun
 * or write garbage. After a failed conversion the temporary folder must be empty again.
 */
#include "recording_opus/import_transcode.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>

#include "framework/plugins/spawn.h"
#include "recording_files/fixtures.h"

namespace velka::recording_opus {
namespace {

namespace fs = std::filesystem;
using std::chrono::system_clock;
using test::ScopedEnv;
using test::TempDir;
using test::write_file;

// Spelled out here so that a change of the user-visible text fails the tests. Failures of the
// source or its content put a blank line and a detail after it, while failures to run ffmpeg at
// all use a different text.
constexpr std::string_view kConvertFailed =
    "Couldn't convert this audio file. It may be corrupt or use an unsupported codec.";

// Dropped characters leave no replacement behind, so words close up: "Team Sync (final)" becomes
// "TeamSyncfinal". Nothing usable gives an empty string, and it is left to the caller to cope with
// that.
TEST(SanitizeImportStem, KeepsUnicodeAlphanumericsDashesAndUnderscores) {
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"meeting", "meeting"},
      {"Team Sync (final)", "TeamSyncfinal"},
      {"\xC3\xBC"
       "ber-Gr\xC3\xB6\xC3\x9F"
       "e_1",
       "\xC3\xBC"
       "ber-Gr\xC3\xB6\xC3\x9F"
       "e_1"},
      {std::string(60, 'a'), std::string(48, 'a')},
      {"   .,;!?()[]", ""},
      // Devanagari: vowel signs are alphabetic, the virama is not.
      {"\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87",
       "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA4\xA4\xE0\xA5\x87"},
      // Superscript two and a circled digit are numeric; an emoji is neither.
      {"x\xC2\xB2 \xE2\x91\xA0\xF0\x9F\x8E\xA4", "x\xC2\xB2\xE2\x91\xA0"},
      // Ill-formed bytes are dropped.
      {std::string(30, 'a') + std::string(60, '\xC3'), std::string(30, 'a')},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_import_stem(c.text, 48), c.expected) << c.text;

  // 48 characters, not bytes.
  std::string umlauts;
  // Each ü takes two bytes, so 50 of them make 100 bytes. A limit of 48 characters keeps 96 bytes;
  // a limit counted in bytes would keep only 24 letters.
  for (int i = 0; i < 50; ++i) umlauts += "\xC3\xBC";
  EXPECT_EQ(sanitize_import_stem(umlauts, 48), umlauts.substr(0, 96));
}

// Only the last extension goes: "a.tar.gz" has the stem "a.tar", which cleans to "atar". A stem
// that cleans to nothing leaves two underscores in a row, whereas a name of ill-formed bytes or a
// path without a file name falls back to "import".
TEST(ImportOutputPath, NamesTheOutputAfterTheStemAndTheTime) {
  // Nanoseconds convert to this time point only where the system clock itself counts in
  // nanoseconds, as libstdc++'s does. All nineteen digits must come back in the file name.
  const auto now = system_clock::time_point(std::chrono::nanoseconds(1'767'225'600'123'456'789));
  struct Case {
    std::string source;
    std::string name;
  } cases[] = {
      {"/music/Team Sync (final).m4a", "velka_import_TeamSyncfinal_1767225600123456789.ogg"},
      {"/music/meeting", "velka_import_meeting_1767225600123456789.ogg"},
      {"/music/a.tar.gz", "velka_import_atar_1767225600123456789.ogg"},
      {"/music/  !!.mp3", "velka_import__1767225600123456789.ogg"},
      {"/music/\xFF\xFE.mp3", "velka_import_import_1767225600123456789.ogg"},
      {"/", "velka_import_import_1767225600123456789.ogg"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(import_output_path("/private", c.source, now), fs::path("/private") / c.name)
        << c.source;
  }
  // A clock set before 1970 gives 0 rather than a negative number, which would put a minus sign
  // into the name.
  EXPECT_EQ(import_output_path("/p", "x.mp3", system_clock::time_point(-std::chrono::seconds(5))),
            fs::path("/p/velka_import_x_0.ogg"));
}

TEST(FfmpegArguments, TheInheritedDescriptorThroughPlainDemuxersAudioOnlyMonoOpus) {
  EXPECT_EQ(ffmpeg_import_arguments("/out/x.ogg"),
            (std::vector<std::string>{"-hide_banner",
                                      "-nostdin",
                                      "-protocol_whitelist",
                                      "file",
                                      "-format_whitelist",
                                      "aac,aiff,caf,flac,matroska,mov,mp3,mpeg,mpegts,ogg,wav",
                                      "-i",
                                      "file:/proc/self/fd/3",
                                      "-vn",
                                      "-ac",
                                      "1",
                                      "-ar",
                                      "48000",
                                      "-c:a",
                                      "libopus",
                                      "-b:a",
                                      "32k",
                                      "-application",
                                      "voip",
                                      "-f",
                                      "ogg",
                                      "-y",
                                      "file:/out/x.ogg"}));
}

// Blank lines inside the text are kept, a final line break is not, and an ill-formed byte turns
// into U+FFFD so the message stays valid UTF-8.
TEST(FirstErrorLines, SixLinesWithoutCarriageReturnsNamingTheSource) {
  EXPECT_EQ(first_error_lines("1\r\n2\n3\n4\n5\n6\n7\n8\n", "s"), "1\n2\n3\n4\n5\n6");
  EXPECT_EQ(first_error_lines("only\n", "s"), "only");
  EXPECT_EQ(first_error_lines("a\n\nb", "s"), "a\n\nb");
  EXPECT_EQ(first_error_lines("", "s"), "");
  EXPECT_EQ(first_error_lines("bad \xFF byte", "s"), "bad \xEF\xBF\xBD byte");
  // ffmpeg knows the source only as descriptor 3 and says so in its messages. Every occurrence is
  // replaced, not just the first, so the user reads the path of the file they chose.
  EXPECT_EQ(first_error_lines("file:/proc/self/fd/3: Invalid data, file:/proc/self/fd/3\n",
                              "/music/a.mp3"),
            "/music/a.mp3: Invalid data, /music/a.mp3");
}

// The defaults double as the failure value: no streams and zero length, which cannot match what
// the tests expect of a good file.
struct Probe {
  std::string streams;  // "codec|type|rate|channels;" per stream, in order
  double duration = 0;
};

// The compact format without section names and keys prints bare values joined by '|'. A mono Opus
// file thus gives one line "opus|audio|48000|1" for its stream and one line with just the
// duration.
Probe probe(const fs::path& file) {
  auto run = framework::plugins::run_to_completion(
      "/usr/bin/ffprobe", {"-v", "error", "-show_entries",
                           "stream=codec_type,codec_name,channels,sample_rate:format=duration",
                           "-of", "compact=p=0:nk=1", file.string()});
  Probe result;
  if (!run || run->code != 0) return result;
  std::istringstream lines(run->standard_output);
  for (std::string line; std::getline(lines, line);) {
    // The duration is a single value and has no separator, while a stream line has four values;
    // that alone tells the two apart.
    if (line.find('|') == std::string::npos) {
      result.duration = std::stod(line);
    } else {
      result.streams += line + ";";
    }
  }
  return result;
}

// Makes a test input with ffmpeg's own generators.
void make_fixture(const fs::path& path, const std::vector<std::string>& args) {
  // -nostdin keeps ffmpeg from waiting on the terminal, and -y lets it overwrite without asking.
  // The output path is appended last, after the caller's options.
  std::vector<std::string> all = {"-v", "error", "-nostdin", "-y"};
  all.insert(all.end(), args.begin(), args.end());
  all.push_back(path.string());
  auto run = framework::plugins::run_to_completion("/usr/bin/ffmpeg", all);
  // ASSERT_TRUE needs a function returning void and leaves only this helper; the calling test goes
  // on after the recorded failure. The message is ffmpeg's own error output if it ran, otherwise
  // the reason it could not be run.
  ASSERT_TRUE(run && run->code == 0) << (run ? run->standard_error : run.error());
}

// GoogleTest builds a new object for each test, so folders and picked files never carry over.
// Sources under recordings() or temp() are allowed by their place; one directly under root_ needs
// an entry in picked_.
class TranscodeTest : public ::testing::Test {
 protected:
  TranscodeTest() {
    fs::create_directories(recordings());
    fs::create_directories(temp());
    // Replaces whatever mode the umask left with 0700, so that only the owner can enter the
    // folder.
    fs::permissions(temp(), fs::perms::owner_all);
  }
  fs::path recordings() const { return root_ / "recordings"; }
  fs::path temp() const { return root_ / "tmp"; }
  recording::PathGuard guard() const { return recording::PathGuard(recordings(), temp(), picked_); }
  // Lists everything in the folder, not just finished outputs, so a leftover partial file under
  // another name is found too.
  std::vector<fs::path> temp_files() const {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(temp())) files.push_back(entry.path());
    return files;
  }

  TempDir root_;
  std::shared_ptr<recording::PickedFiles> picked_ = std::make_shared<recording::PickedFiles>();
};

// The source lies outside both allowed folders, so this also covers the route through a picked
// file: without add_opened the guard would refuse it.
TEST_F(TranscodeTest, ConvertsStereoMp3ToMono48kOpus) {
  const fs::path source = root_ / "Weekly Sync.mp3";
  make_fixture(source, {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=3",
                        "-ac", "2", "-c:a", "libmp3lame"});
  // Kept to show at the end that the conversion left the user's file unchanged.
  const auto before = test::read_file(source);
  picked_->add_opened(source);

  auto result = transcode_import_to_opus(guard(), temp(), source.string());
  ASSERT_TRUE(result) << result.error();
  const fs::path output = result->file_path;
  EXPECT_EQ(output.parent_path(), temp());
  EXPECT_TRUE(output.filename().string().starts_with("velka_import_WeeklySync_"));
  EXPECT_EQ(result->file_size, fs::file_size(output));
  EXPECT_EQ(result->mime, "audio/ogg");
  EXPECT_EQ(result->extension, "ogg");
  // Masking with perms::all compares the permission bits in full: the output must have exactly
  // mode 0600.
  EXPECT_EQ((fs::status(output).permissions() & fs::perms::all),
            fs::perms::owner_read | fs::perms::owner_write);
  const Probe probed = probe(output);
  EXPECT_EQ(probed.streams, "opus|audio|48000|1;") << probed.streams;
  EXPECT_NEAR(probed.duration, 3.0, 0.1);
  // About 32 kbit/s.
  EXPECT_LT(result->file_size, 3u * 6000);
  EXPECT_EQ(test::read_file(source), before);
}

// One source in each allowed folder, neither of them picked. The single audio stream expected from
// the MP4 shows that its picture was dropped.
TEST_F(TranscodeTest, ConvertsAacInM4aAndTheAudioOfAVideo) {
  const fs::path m4a = temp() / "voice memo.m4a";
  make_fixture(
      m4a, {"-f", "lavfi", "-i", "sine=frequency=300:sample_rate=48000:duration=2", "-c:a", "aac"});
  const fs::path video = recordings() / "clip.mp4";
  make_fixture(video, {"-f", "lavfi", "-i", "testsrc=size=64x64:rate=10:duration=2", "-f", "lavfi",
                       "-i", "sine=frequency=500:sample_rate=22050:duration=2", "-c:v", "mpeg4",
                       "-c:a", "aac", "-shortest"});
  for (const fs::path& source : {m4a, video}) {
    auto result = transcode_import_to_opus(guard(), temp(), source.string());
    ASSERT_TRUE(result) << source << ": " << result.error();
    const Probe probed = probe(result->file_path);
    EXPECT_EQ(probed.streams, "opus|audio|48000|1;") << source;
    EXPECT_NEAR(probed.duration, 2.0, 0.15) << source;
  }
}

TEST_F(TranscodeTest, ACorruptFileGivesTheConversionTextAndLeavesNothing) {
  const fs::path source = recordings() / "song.mp3";
  write_file(source, "this is a text file, not an MP3 at all\n");
  auto result = transcode_import_to_opus(guard(), temp(), source.string());
  ASSERT_FALSE(result);
  const std::string prefix = std::string(kConvertFailed) + "\n\n";
  ASSERT_TRUE(result.error().starts_with(prefix)) << result.error();
  const std::string tail = result.error().substr(prefix.size());
  EXPECT_FALSE(tail.empty());
  // Five line breaks separate six lines, the most that first_error_lines lets through.
  EXPECT_LE(std::ranges::count(tail, '\n'), 5);
  // The file's own name must appear, which shows that the descriptor path was replaced in a real
  // run as well.
  EXPECT_NE(tail.find("song.mp3"), std::string::npos) << tail;
  EXPECT_TRUE(temp_files().empty());
}

TEST_F(TranscodeTest, RefusesSourcesItMayNotReadOrThatAreNoFiles) {
  // A valid recording, so that its refusal can come only from where it lies and not from its
  // content.
  write_file(root_ / "private.wav", test::tone_wav(4800));
  // A plain blocking open of a FIFO waits until somebody writes to it. Nobody does here, so the
  // import has to answer without waiting.
  ASSERT_EQ(mkfifo((recordings() / "fifo.mp3").c_str(), 0600), 0);
  struct Case {
    fs::path source;
    std::string reason;
  } cases[] = {
      {root_ / "private.wav",
       "not inside the recordings folder or the application's temporary folder, nor picked in a "
       "file dialog"},
      {recordings() / "missing.mp3", "No such file or directory"},
      {recordings(), "not a regular file"},
      {recordings() / "fifo.mp3", "not a regular file"},
  };
  for (const auto& c : cases) {
    auto result = transcode_import_to_opus(guard(), temp(), c.source.string());
    ASSERT_FALSE(result) << c.source;
    EXPECT_EQ(result.error(),
              std::string(kConvertFailed) + "\n\n" + c.source.string() + ": " + c.reason);
  }
  EXPECT_TRUE(temp_files().empty());
  // Two things are wrong at once: the temporary folder is handed over as an error, and the ".."
  // leads out of the recordings folder. Only the start of the message is compared, so either may
  // be reported first.
  EXPECT_EQ(transcode_import_to_opus(guard(), std::unexpected(std::string("private temp dir: x")),
                                     (recordings() / ".." / "private.wav").string())
                .error()
                .substr(0, kConvertFailed.size()),
            kConvertFailed);
}

TEST_F(TranscodeTest, WithoutFfmpegTheRunFailsAndNoOutputRemains) {
  write_file(recordings() / "a.wav", test::tone_wav(4800));
  ScopedEnv path("PATH", "/nonexistent");
  auto result = transcode_import_to_opus(guard(), temp(), (recordings() / "a.wav").string());
  ASSERT_FALSE(result);
  // With PATH useless, the error names the last place tried: a binaries folder beside the running
  // program, here the test executable.
  const auto beside =
      framework::plugins::current_executable()->parent_path() / "binaries" / "ffmpeg";
  EXPECT_EQ(result.error(),
            "failed to run ffmpeg: " + beside.string() + ": No such file or directory");
  EXPECT_TRUE(temp_files().empty());
}

// A file that names other files is not followed: whatever it points at, outside the roots or not,
// the import fails with the conversion text and reads none of it.
TEST_F(TranscodeTest, PlaylistsAndConcatenationListsReadNothingElse) {
  // A real, playable MP3: if a list were followed, the import could succeed, so the failure means
  // something.
  const fs::path outside = root_ / "outside.mp3";
  make_fixture(outside, {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2",
                         "-c:a", "libmp3lame"});
  const std::string target = outside.string();
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"vod.m3u8",
       "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\n" + target + "\n#EXT-X-ENDLIST\n"},
      {"live.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nfile:" + target + "\n"},
      {"playlist.mp3", "#EXTM3U\n#EXTINF:2,\n" + target + "\n#EXT-X-ENDLIST\n"},
      {"list.ffconcat", "ffconcat version 1.0\nfile '" + target + "'\n"},
  };
  for (const auto& c : cases) {
    // The list itself lies in an allowed folder, so the guard lets it pass and the refusal has to
    // come from the conversion.
    const fs::path source = recordings() / c.name;
    write_file(source, c.text);
    auto result = transcode_import_to_opus(guard(), temp(), source.string());
    ASSERT_FALSE(result) << c.name << " was imported";
    EXPECT_TRUE(result.error().starts_with(kConvertFailed)) << c.name << ": " << result.error();
    EXPECT_TRUE(temp_files().empty()) << c.name;
  }
}

// The stand-in ffmpeg writes some output, then `behaviour` (shell) runs.
fs::path fake_ffmpeg(const fs::path& dir, const std::string& behaviour) {
  const fs::path script = dir / "ffmpeg";
  // The empty loop leaves the last argument in "last", and "${last#file:}" strips the prefix, so
  // "file:/tmp/x.ogg" writes to /tmp/x.ogg. The partial output comes before the behaviour so that
  // there is something to clean up.
  write_file(script, "#!/bin/sh\nfor last; do :; done\nprintf partial > \"${last#file:}\"\n" +
                         behaviour + "\n");
  fs::permissions(script, fs::perms::owner_all);
  return script;
}

// A run that hangs or never ends is stopped: its output is removed and the call answers.
TEST_F(TranscodeTest, AnFfmpegThatStallsOrRunsOnIsStoppedAndLeavesNothing) {
  write_file(recordings() / "a.wav", test::tone_wav(4800));
  using std::chrono::milliseconds;
  // The first limit bounds the whole run, the second the time without progress. Each case makes
  // one short and the other 20 s: a silent sleep trips the 300 ms stall limit, while a line every
  // 50 ms avoids stalling and runs into the 600 ms total.
  struct Case {
    const char* behaviour;
    framework::plugins::ChildLimits limits;
    const char* error;
  } cases[] = {
      {"exec sleep 30",
       {milliseconds(20000), milliseconds(300)},
       "failed to run ffmpeg: ffmpeg made no progress for 0.3 s and was stopped"},
      {"while :; do echo frame= >&2; sleep 0.05; done",
       {milliseconds(600), milliseconds(20000)},
       "failed to run ffmpeg: ffmpeg did not finish within 0.6 s and was stopped"},
  };
  for (const auto& c : cases) {
    const ImportTool tool{fake_ffmpeg(root_.path(), c.behaviour), c.limits};
    const auto started = std::chrono::steady_clock::now();
    auto result = transcode_import_with(tool, guard(), temp(), (recordings() / "a.wav").string());
    // Ten seconds is below both the 30 s sleep and the 20 s limit, so a pass shows that the short
    // limit ended the run.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10)) << c.behaviour;
    ASSERT_FALSE(result) << c.behaviour;
    EXPECT_EQ(result.error(), c.error);
    EXPECT_TRUE(temp_files().empty()) << c.behaviour;
  }
}

// Output that ffmpeg calls a success is answered only when it decodes to audio.
TEST_F(TranscodeTest, AnOutputThatDoesNotDecodeIsRefusedAndRemoved) {
  const fs::path webm = root_ / "whole.webm";
  make_fixture(webm, {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3",
                      "-c:a", "libopus"});
  // Cut inside its first audio block: the headers are whole, ffmpeg answers success, and its Ogg
  // file holds headers and no audio.
  auto bytes = test::read_file(webm);
  const std::array<std::uint8_t, 4> cluster_id = {0x1F, 0x43, 0xB6, 0x75};
  const auto cluster = std::ranges::search(bytes, cluster_id);
  // An empty result would mean the marker was not found, and the erase below would then start
  // beyond the end of the data.
  ASSERT_FALSE(cluster.empty());
  // Keeps everything before the cluster and 60 bytes counted from the start of its marker.
  bytes.erase(cluster.begin() + 60, bytes.end());
  const fs::path cut = recordings() / "cut.webm";
  write_file(cut, bytes);
  auto result = transcode_import_to_opus(guard(), temp(), cut.string());
  ASSERT_FALSE(result) << "a cut WebM was imported, " << result->file_size << " bytes";
  EXPECT_TRUE(result.error().starts_with(std::string(kConvertFailed) + "\n\n")) << result.error();
  EXPECT_TRUE(temp_files().empty());

  // The script reports success but has written only the word "partial", so the check of the
  // output, not the exit code, has to reject it.
  const ImportTool not_ogg{fake_ffmpeg(root_.path(), "exit 0")};
  auto garbage = transcode_import_with(not_ogg, guard(), temp(), cut.string());
  ASSERT_FALSE(garbage);
  EXPECT_EQ(garbage.error(), std::string(kConvertFailed) + "\n\nthe Ogg stream has no end");
  EXPECT_TRUE(temp_files().empty());
}

}  // namespace
}  // namespace velka::recording_opus
