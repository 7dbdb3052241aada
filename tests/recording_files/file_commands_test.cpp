// The file commands through the application's dispatcher, as a page of "main" calls them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "framework/headless/runner.h"
#include "lib/run.h"
#include "recording/file_manager.h"
#include "recording/path_guard.h"
#include "recording_files/fixtures.h"

namespace velka::recording {
namespace {

namespace fs = std::filesystem;
using framework::BytesAnswer;
using framework::CommandResponse;
using framework::ErrorAnswer;
using framework::JsonAnswer;
using nlohmann::json;
using test::ScopedEnv;
using test::TempDir;
using test::write_file;

// Flattens the three kinds of answer into one string, so a test can compare kind and content at
// once. JSON answers keep their exact text, including quotes and key order, while an error is
// parsed first because it arrives as a JSON string. A response of no known kind makes std::get
// throw.
std::string describe(const CommandResponse& response) {
  if (const auto* j = std::get_if<JsonAnswer>(&response)) return "ok " + j->text;
  if (const auto* b = std::get_if<BytesAnswer>(&response)) {
    return "bytes " + std::string(b->bytes.begin(), b->bytes.end());
  }
  return "err " + json::parse(std::get<ErrorAnswer>(response).json).get<std::string>();
}

// Stands in for the desktop: it opens nothing, reports success, and keeps folders and files in one
// list in the order they were asked for.
class NoFileManager final : public FileManager {
 public:
  std::expected<void, std::string> open_folder(const fs::path& dir) override {
    opened.push_back(dir);
    return {};
  }
  std::expected<void, std::string> show_file(const fs::path& file) override {
    opened.push_back(file);
    return {};
  }
  std::vector<fs::path> opened;
};

// The application on the headless backend, its data folder in a fresh temporary folder.
class FileCommandsTest : public ::testing::Test {
 protected:
  // The members below are initialised before this body runs, so both environment variables already
  // point into `root_` when the application is built.
  FileCommandsTest() {
    fs::create_directory(root_ / "runtime");
    // The XDG rules want the runtime folder open to its owner alone.
    fs::permissions(root_ / "runtime", fs::perms::owner_all);
    auto backend = std::make_unique<framework::headless::HeadlessBackend>();
    // Taken before the pointer is moved away. The backend itself stays where it is on the heap, so
    // the reference still holds for the runner.
    auto& backend_ref = *backend;
    auto app = lib::build_application(std::move(backend), {});
    // Fatal gtest assertions cannot be used in a constructor; an exception fails the test instead.
    if (!app) throw std::runtime_error(app.error());
    app->handle().manage<FileManager>(file_manager_);
    runner_.emplace(std::move(*app), backend_ref);
  }
  // Runs before any member is destroyed, so the application is stopped while its folders and
  // environment still exist.
  ~FileCommandsTest() override { runner_->stop(); }

  std::string call(const std::string& name, const json& args = json::object()) {
    return describe(runner_->invoke(name, args));
  }
  // These three paths mirror where the application puts its files below the two XDG folders, and
  // must change along with that layout.
  fs::path data() const { return root_ / "data" / "com.quillmoor.velka"; }
  fs::path recordings() const { return data() / "recordings"; }
  fs::path temp() const { return root_ / "runtime" / "velka" / "tmp"; }

  // Must stay first: the two environment members build their values from it, and being destroyed
  // last it outlives the runner.
  TempDir root_;
  ScopedEnv data_home_{"XDG_DATA_HOME", (root_ / "data").string()};
  ScopedEnv runtime_dir_{"XDG_RUNTIME_DIR", (root_ / "runtime").string()};
  std::shared_ptr<NoFileManager> file_manager_ = std::make_shared<NoFileManager>();
  std::optional<framework::headless::Runner> runner_;
};

TEST_F(FileCommandsTest, RecordingsDirPathCreatesTheFolderEveryTime) {
  EXPECT_EQ(call("recordings_dir_path"), "ok " + json(recordings().string()).dump());
  EXPECT_TRUE(fs::is_directory(recordings()));
  // Removing the folder between two equal calls shows that the command creates it on each call and
  // does not rely on an earlier one.
  fs::remove_all(recordings());
  EXPECT_EQ(call("recordings_dir_path"), "ok " + json(recordings().string()).dump());
  EXPECT_TRUE(fs::is_directory(recordings()));
}

TEST_F(FileCommandsTest, ReadsInsideTheRootsAndRefusesOutside) {
  fs::create_directories(recordings());
  write_file(recordings() / "a.ogg", "abcdef");
  write_file(root_ / "secret.txt", "secret");
  const std::string inside = (recordings() / "a.ogg").string();
  const std::string outside = (root_ / "secret.txt").string();

  EXPECT_EQ(call("recording_file_size", {{"path", inside}}), "ok 6");
  EXPECT_EQ(call("read_recording_file", {{"path", inside}}), "bytes abcdef");
  // Offset 2 and length 3 of "abcdef" select the bytes at 2, 3 and 4, "cde".
  EXPECT_EQ(call("read_recording_file_chunk", {{"path", inside}, {"offset", 2}, {"length", 3}}),
            "bytes cde");
  EXPECT_TRUE(call("recording_file_size", {{"path", outside}})
                  .starts_with("err failed to stat " + outside + ": not inside"));
  // A refused whole read answers empty bytes where the size command answers an error, so a page
  // cannot tell a refusal from an empty file by this command alone.
  EXPECT_EQ(call("read_recording_file", {{"path", outside}}), "bytes ");

  // A file picked in a dialog during this run becomes readable.
  remember_picked_path(runner_->app(), outside, framework::plugins::DialogKind::kOpen);
  EXPECT_EQ(call("recording_file_size", {{"path", outside}}), "ok 6");
  EXPECT_EQ(call("read_recording_file", {{"path", outside}}), "bytes secret");
}

TEST_F(FileCommandsTest, SaveRevealAndCleanup) {
  fs::create_directories(recordings());
  const std::string target = (recordings() / "clip.ogg").string();
  // The bytes arrive as a JSON array of numbers, here the codes of "h" and "i".
  EXPECT_EQ(call("save_bytes_to_file", {{"path", target}, {"bytes", {104, 105}}}), "ok null");
  EXPECT_EQ(test::read_file(target), (std::vector<std::uint8_t>{'h', 'i'}));
  const std::string exported = (root_ / "export.ogg").string();
  EXPECT_TRUE(call("save_bytes_to_file", {{"path", exported}, {"bytes", {1}}})
                  .starts_with("err failed to write " + exported + ": not inside"));
  remember_picked_path(runner_->app(), exported, framework::plugins::DialogKind::kSave);
  // The same call that was refused above now succeeds; only the remembered save target has
  // changed.
  EXPECT_EQ(call("save_bytes_to_file", {{"path", exported}, {"bytes", {1}}}), "ok null");
  EXPECT_EQ(test::read_file(exported), (std::vector<std::uint8_t>{1}));

  EXPECT_EQ(call("reveal_in_finder", {{"path", target}}), "ok true");
  // A missing file is answered with false rather than an error, and it never reaches the file
  // manager, as the single entry in `opened` shows.
  EXPECT_EQ(call("reveal_in_finder", {{"path", (recordings() / "gone").string()}}), "ok false");
  EXPECT_EQ(file_manager_->opened, (std::vector<fs::path>{target}));

  // Shares its stem with clip.ogg. Cleaning up the one named file must take this sibling along.
  write_file(recordings() / "clip.wav", "x");
  EXPECT_EQ(call("cleanup_recording_file", {{"path", target}}), "ok null");
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(fs::exists(recordings() / "clip.wav"));
}

TEST_F(FileCommandsTest, LeftoverListingAndSweep) {
  fs::create_directories(recordings());
  // Zero bytes hold no Ogg header to read a length from, yet the listing answers 2.0 seconds,
  // which is 8000 bytes at 4000 a second.
  write_file(recordings() / "velka_recording_1.ogg", std::vector<std::uint8_t>(8000));
  test::set_age(recordings() / "velka_recording_1.ogg", std::chrono::hours(1));
  struct stat info {};
  // Read after the age is set, so that the expected time is the one the listing sees.
  ASSERT_EQ(stat((recordings() / "velka_recording_1.ogg").c_str(), &info), 0);
  // Whole milliseconds, the rest cut off: 5 s and 1,999,999 ns become 5001.
  const auto modified_ms = info.st_mtim.tv_sec * 1000 + info.st_mtim.tv_nsec / 1'000'000;
  EXPECT_EQ(call("list_orphaned_recordings"),
            "ok [{\"filePath\":" + json((recordings() / "velka_recording_1.ogg").string()).dump() +
                ",\"fileSize\":8000,\"durationSec\":2.0,\"sampleRate\":48000,\"modifiedMs\":" +
                std::to_string(modified_ms) + "}]");

  write_file(recordings() / "velka_recording_2.wav", "x");
  write_file(temp() / "velka_recording_3.wav", "x");
  write_file(data() / "velka_recording_4.wav", "x");
  // The three stray files lie in the recordings folder, the temporary folder and the data folder
  // itself, and all are swept. The path to keep ends in .wav while the file on disk is the .ogg,
  // so a take is kept by its stem and not by its exact name.
  EXPECT_EQ(call("cleanup_orphaned_recording_files",
                 {{"keepPaths", {(recordings() / "velka_recording_1.wav").string()}}}),
            "ok 3");
  EXPECT_TRUE(fs::exists(recordings() / "velka_recording_1.ogg"));
  // A null list keeps nothing, so the take spared above goes now. A value of the wrong type is
  // refused with an error instead.
  EXPECT_EQ(call("cleanup_orphaned_recording_files", {{"keepPaths", nullptr}}), "ok 1");
  EXPECT_EQ(call("cleanup_orphaned_recording_files", {{"keepPaths", "all"}}),
            "err invalid args `keepPaths` for command `cleanup_orphaned_recording_files`: invalid "
            "type: string \"all\", expected a sequence");
  EXPECT_EQ(call("list_orphaned_recordings"), "ok []");
}

TEST_F(FileCommandsTest, CompressionsAnswerRecordsAndRefuseForeignFiles) {
  fs::create_directories(recordings());
  const fs::path wav = recordings() / "velka_recording_1.wav";
  write_file(wav, test::tone_wav(48000));
  testing::internal::CaptureStderr();
  // Expects a system without /usr/bin/afconvert. The failure is only logged, and the command
  // answers with the WAV itself: one second of 48000 samples is 96000 bytes plus the 44 of the
  // header.
  EXPECT_EQ(call("compress_recording_file", {{"path", wav.string()}}),
            "ok {\"filePath\":" + json(wav.string()).dump() +
                R"(,"durationSec":1.0,"fileSize":96044,"sampleRate":48000})");
  EXPECT_NE(testing::internal::GetCapturedStderr().find(
                "[Recording] M4A compression failed, using WAV: Failed to run /usr/bin/afconvert: "
                "No such file or directory\n"),
            std::string::npos);

  const auto opus = call("compress_recording_file_opus", {{"path", wav.string()}});
  ASSERT_TRUE(opus.starts_with("ok ")) << opus;
  // Skips the three characters of "ok " that describe puts in front.
  const auto result = json::parse(opus.substr(3));
  EXPECT_EQ(result["filePath"], (recordings() / "velka_recording_1.ogg").string());
  EXPECT_EQ(result["sampleRate"], 48000);
  EXPECT_EQ(result["durationSec"], 1.0);
  // The WAV is gone once its Opus version exists, which is why the M4A attempt, which leaves it in
  // place, has to come first.
  EXPECT_FALSE(fs::exists(wav));

  write_file(root_ / "other.wav", test::tone_wav(4800));
  EXPECT_TRUE(call("compress_recording_file_opus", {{"path", (root_ / "other.wav").string()}})
                  .starts_with("err failed to open WAV: not inside the recordings folder"));
  // A refused file must not be removed as a converted one is.
  EXPECT_TRUE(fs::exists(root_ / "other.wav"));
  // A missing argument is reported before any path is looked at, with a message that names both
  // the key and the command.
  EXPECT_EQ(call("compress_recording_file_opus", json::object()),
            "err invalid args `path` for command `compress_recording_file_opus`: command "
            "compress_recording_file_opus missing required key path");
}

TEST_F(FileCommandsTest, ImportsAPickedFileIntoThePrivateTemporaryFolder) {
  // The spaces and brackets are there to be dropped: the output name carries "TeamSyncfinal" and
  // no trace of the .wav ending.
  const fs::path source = root_ / "Team Sync (final).wav";
  write_file(source, test::tone_wav(48000));
  // Lies outside the application's folders, so the import is refused until the file has been
  // picked in an open dialog.
  const std::string refused = call("transcode_import_to_opus", {{"path", source.string()}});
  EXPECT_TRUE(refused.starts_with("err Couldn't convert this audio file.")) << refused;

  remember_picked_path(runner_->app(), source, framework::plugins::DialogKind::kOpen);
  const std::string answer = call("transcode_import_to_opus", {{"path", source.string()}});
  ASSERT_TRUE(answer.starts_with("ok ")) << answer;
  const auto result = json::parse(answer.substr(3));
  const fs::path output = result["filePath"].get<std::string>();
  EXPECT_EQ(output.parent_path(), temp());
  EXPECT_TRUE(output.filename().string().starts_with("velka_import_TeamSyncfinal_"));
  EXPECT_EQ(result["fileSize"], fs::file_size(output));
  EXPECT_EQ(result["mime"], "audio/ogg");
  EXPECT_EQ(result["extension"], "ogg");
  // Cleanup reaches the temporary folder as well. The picked source stays, since the import,
  // unlike compressing a take, does not use up its input.
  EXPECT_EQ(call("cleanup_recording_file", {{"path", output.string()}}), "ok null");
  EXPECT_FALSE(fs::exists(output));
  EXPECT_TRUE(fs::exists(source));
}

}  // namespace
}  // namespace velka::recording
