/*
 * Checks which paths PathGuard lets callers read, own or write, and that private_temp_dir makes a
 * folder only its owner can use. The fixture lays out a recordings folder and a temporary folder
 * as the two allowed roots, with a third folder outside both. Tests ask a newly built guard about
 * paths, links and missing names, and add user-picked files through the PickedFiles object that
 * those guards share. Refusals come back as error texts, some of which are compared word for word.
 */
#include "recording/path_guard.h"

#include <gtest/gtest.h>

#include "recording_files/fixtures.h"

namespace velka::recording {
namespace {

namespace fs = std::filesystem;
using test::ScopedEnv;
using test::TempDir;
using test::write_file;

// Compared as a prefix, so an error may carry more text after it.
constexpr std::string_view kOutside =
    "not inside the recordings folder or the application's temporary folder";

class PathGuardTest : public ::testing::Test {
 protected:
  // Members are initialised before the constructor body runs, so root_ already exists when the
  // folders are made under it.
  PathGuardTest() {
    fs::create_directories(recordings());
    fs::create_directories(temp());
    fs::create_directories(elsewhere());
    write_file(recordings() / "take.wav", "take");
    write_file(temp() / "import.ogg", "import");
    write_file(elsewhere() / "secret.txt", "secret");
  }
  fs::path recordings() const { return root_ / "data" / "recordings"; }
  fs::path temp() const { return root_ / "data" / "tmp"; }
  fs::path elsewhere() const { return root_ / "elsewhere"; }
  // Each call builds a new guard around the same picked_, so a file added between two calls is
  // known to the second.
  PathGuard guard() const { return PathGuard(recordings(), temp(), picked_); }

  TempDir root_;
  std::shared_ptr<PickedFiles> picked_ = std::make_shared<PickedFiles>();
};

TEST_F(PathGuardTest, ReadsInsideEitherRootAndNothingElse) {
  auto take = guard().readable(recordings() / "take.wav");
  ASSERT_TRUE(take) << take.error();
  EXPECT_TRUE(take->exists);
  EXPECT_TRUE(guard().readable(temp() / "import.ogg"));
  EXPECT_TRUE(guard().readable(recordings()));

  // The second path begins with the recordings folder but climbs out through "..", so comparing
  // text alone would let it in. The last is the parent of both roots: holding them doesn't make it
  // allowed. A missing outside file gets the same refusal as an existing one.
  for (const fs::path& refused :
       {elsewhere() / "secret.txt", recordings() / ".." / ".." / "elsewhere" / "secret.txt",
        fs::path("/etc/passwd"), elsewhere() / "missing.wav", root_.path() / "data"}) {
    auto result = guard().readable(refused);
    ASSERT_FALSE(result) << refused;
    EXPECT_TRUE(result.error().starts_with(kOutside)) << result.error();
  }
}

TEST_F(PathGuardTest, LinksAreJudgedByWhereTheyLead) {
  fs::create_symlink(elsewhere() / "secret.txt", recordings() / "velka_recording_1.wav");
  fs::create_directory_symlink(elsewhere(), recordings() / "out");
  fs::create_symlink(recordings() / "take.wav", temp() / "inner.wav");
  EXPECT_FALSE(guard().readable(recordings() / "velka_recording_1.wav"));
  EXPECT_FALSE(guard().readable(recordings() / "out" / "secret.txt"));
  // The file doesn't exist, but the folder link above it leads outside, so the existing part of a
  // path must be resolved even when its end is missing.
  EXPECT_FALSE(guard().readable(recordings() / "out" / "missing.wav"));
  EXPECT_FALSE(guard().owned(recordings() / "velka_recording_1.wav"));
  auto inner = guard().readable(temp() / "inner.wav");
  ASSERT_TRUE(inner) << inner.error();
  // A link may lead from one root into the other, and the result names the target, not the link.
  EXPECT_EQ(inner->path, fs::canonical(recordings() / "take.wav"));
}

TEST_F(PathGuardTest, MissingFilesInsideResolveWithoutExisting) {
  auto missing = guard().readable(recordings() / "gone.wav");
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_FALSE(missing->exists);
  EXPECT_EQ(missing->path, recordings() / "gone.wav");
}

TEST_F(PathGuardTest, PickedFilesAreReadableButNotOwned) {
  const fs::path picked = elsewhere() / "secret.txt";
  EXPECT_FALSE(guard().readable(picked));
  // The "." makes this spelling differ from `picked`, so the match can't rest on the raw text.
  // Picking grants reading only: the checks for owning and writing still refuse.
  picked_->add_opened(elsewhere() / "." / "secret.txt");
  EXPECT_TRUE(guard().readable(picked));
  EXPECT_FALSE(guard().owned(picked));
  EXPECT_FALSE(guard().owned_entry(picked));
  EXPECT_FALSE(guard().writable(picked));
}

TEST_F(PathGuardTest, EntriesKeepTheirLastComponentUnresolved) {
  fs::create_symlink(elsewhere() / "secret.txt", recordings() / "link.wav");
  auto entry = guard().owned_entry(recordings() / "link.wav");
  ASSERT_TRUE(entry) << entry.error();
  // The link leads outside, where readable() would refuse it, but an entry is judged by its parent
  // folder and returned as the link itself.
  EXPECT_EQ(*entry, recordings() / "link.wav");
  EXPECT_FALSE(guard().owned_entry(elsewhere() / "secret.txt"));
  // A final ".." names a folder further up and not an entry of its parent, so it is refused.
  EXPECT_FALSE(guard().owned_entry(recordings() / "out" / ".."));
}

TEST_F(PathGuardTest, WritesGoToTheRecordingsFolderOrPickedSaveTargets) {
  auto inside = guard().writable(recordings() / "export.ogg");
  ASSERT_TRUE(inside) << inside.error();
  // Links are followed only for a target picked in a save dialog, as follow_links shows below;
  // inside the recordings folder they are not.
  EXPECT_FALSE(inside->follow_links);

  auto temp_write = guard().writable(temp() / "x.ogg");
  ASSERT_FALSE(temp_write);
  EXPECT_EQ(temp_write.error(), "not inside the recordings folder, nor picked in a save dialog");
  EXPECT_FALSE(guard().writable(elsewhere() / "clip.ogg"));

  picked_->add_save_target(elsewhere() / "clip.ogg");
  auto picked = guard().writable(elsewhere() / "clip.ogg");
  ASSERT_TRUE(picked) << picked.error();
  EXPECT_TRUE(picked->follow_links);
  EXPECT_EQ(picked->path, elsewhere() / "clip.ogg");

  // The target file may be new, but its folder must already exist.
  auto no_folder = guard().writable(recordings() / "missing" / "x.ogg");
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error(), "No such file or directory");
  EXPECT_FALSE(guard().writable(elsewhere() / "missing" / "x.ogg"));
}

TEST_F(PathGuardTest, MissingRootsAllowNothing) {
  // With no roots and a null PickedFiles, the guard must refuse and not dereference the pointer.
  PathGuard none(std::nullopt, std::nullopt, nullptr);
  EXPECT_FALSE(none.readable(recordings() / "take.wav"));
  EXPECT_FALSE(none.writable(recordings() / "take.wav"));
}

TEST(PrivateTempDir, IsAPrivateFolderInTheRuntimeFolder) {
  TempDir root;
  fs::create_directory(root / "runtime");
  fs::permissions(root / "runtime", fs::perms::owner_all);
  // Must be set before private_temp_dir is called, since the folder is placed under this
  // variable's value.
  ScopedEnv runtime("XDG_RUNTIME_DIR", (root / "runtime").string());
  auto dir = private_temp_dir();
  ASSERT_TRUE(dir) << dir.error();
  EXPECT_EQ(*dir, root / "runtime" / "velka" / "tmp");
  EXPECT_EQ(fs::status(*dir).permissions() & fs::perms::all, fs::perms::owner_all);
  // A second call accepts the folder left by the first.
  EXPECT_TRUE(private_temp_dir());

  fs::remove(*dir);
  // The link leads to a real folder, yet it is refused: following it would put temporary files
  // outside the runtime folder. `dir` still holds the path that the error must name.
  fs::create_directory_symlink(root.path(), *dir);
  auto linked = private_temp_dir();
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error(), dir->string() + " is not a folder");
}

}  // namespace
}  // namespace velka::recording
