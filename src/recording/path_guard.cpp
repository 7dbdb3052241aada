/*
 * Decides whether a caller's path may be read, replaced, deleted or created. The path is first
 * resolved to its real location, then compared with the root folders and with the files recorded
 * from dialogs; the answer carries the resolved path, for use in place of the caller's text.
 * Checks for reading and owning follow a link in the last name, while those for deleting and
 * writing resolve the folder alone and keep the last name as given. The registry of picked files
 * is shared as application state and guarded by its own lock.
 */
#include "recording/path_guard.h"

#include <fmt/format.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "framework/plugins/runtime_dir.h"
#include "recording/recordings_dir.h"

namespace velka::recording {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kOutsideRoots =
    "not inside the recordings folder or the application's temporary folder";
constexpr std::string_view kNotPicked =
    "not inside the recordings folder or the application's temporary folder, nor picked in a "
    "file dialog";
constexpr std::string_view kNotSaveTarget =
    "not inside the recordings folder, nor picked in a save dialog";
constexpr std::string_view kNotAFileName = "not a file name";
constexpr std::string_view kHoldsNul = "the path holds a NUL byte";

// The system reads a path up to its first NUL byte: such a path would name another file than the
// caller's text, so it is refused before anything is resolved.
bool holds_nul(const fs::path& path) { return path.native().find('\0') != std::string::npos; }

std::expected<ResolvedPath, std::string> resolve(const fs::path& path) {
  if (holds_nul(path)) return std::unexpected(std::string(kHoldsNul));
  std::error_code error;
  const fs::path absolute = fs::absolute(path, error);
  if (error) return std::unexpected(error.message());
  // canonical fails when a part of the path is missing, so success here is what proves that the
  // file exists. The weaker form below still resolves links in the part that does exist.
  fs::path canonical = fs::canonical(absolute, error);
  if (!error) return ResolvedPath{std::move(canonical), true};
  fs::path weak = fs::weakly_canonical(absolute, error);
  if (error) return std::unexpected(error.message());
  return ResolvedPath{std::move(weak), false};
}

// Compares whole path components, not characters: root /data/rec does not contain
// /data/rec2/a.wav, because "rec" and "rec2" differ. The root itself counts as inside. Both paths
// must be resolved beforehand, since a ".." would be compared as a plain name.
bool is_inside(const fs::path& root, const fs::path& path) {
  return std::mismatch(root.begin(), root.end(), path.begin(), path.end()).first == root.end();
}

std::optional<fs::path> canonical_root(const std::optional<fs::path>& root) {
  if (!root) return std::nullopt;
  std::error_code error;
  fs::path canonical = fs::canonical(*root, error);
  if (error) return std::nullopt;
  return canonical;
}

template <typename T>
std::optional<T> value_of(std::expected<T, std::string> result) {
  if (!result) return std::nullopt;
  return std::move(*result);
}

bool is_file_name(const fs::path& name) { return !name.empty() && name != "." && name != ".."; }

// The entry `name` of the resolved folder holding `path`.
std::expected<ResolvedPath, std::string> resolve_entry(const fs::path& path) {
  if (holds_nul(path)) return std::unexpected(std::string(kHoldsNul));
  // A path ending in a slash has an empty file name and is refused here, as are "." and "..",
  // which would name a folder rather than an entry in one.
  const fs::path name = path.filename();
  if (!is_file_name(name)) return std::unexpected(std::string(kNotAFileName));
  // A bare name such as take.wav has an empty parent, which stands for the current folder.
  auto folder = resolve(path.parent_path().empty() ? fs::path(".") : path.parent_path());
  if (!folder) return std::unexpected(folder.error());
  // The name is joined on unresolved, so a link stays the link itself. Here `exists` speaks of the
  // folder, not of the entry.
  return ResolvedPath{folder->path / name, folder->exists};
}

}  // namespace

// Stores the fully resolved path, the same form that readable looks up. A path that cannot be
// resolved is dropped silently, and reading it later is then refused unless it lies in a root.
void PickedFiles::add_opened(const fs::path& path) {
  auto resolved = resolve(path);
  if (!resolved) return;
  std::lock_guard lock(mutex_);
  opened_.insert(resolved->path);
}

// Resolves the folder alone, since the chosen file may not exist yet; writable builds its lookup
// key in the same way, and the two must stay alike for a match.
void PickedFiles::add_save_target(const fs::path& path) {
  auto entry = resolve_entry(path);
  if (!entry) return;
  std::lock_guard lock(mutex_);
  save_targets_.insert(entry->path);
}

bool PickedFiles::is_opened(const fs::path& resolved) const {
  std::lock_guard lock(mutex_);
  return opened_.contains(resolved);
}

bool PickedFiles::is_save_target(const fs::path& resolved) const {
  std::lock_guard lock(mutex_);
  return save_targets_.contains(resolved);
}

std::shared_ptr<PickedFiles> picked_files(const framework::AppHandle& app) {
  if (auto picked = app.try_state<PickedFiles>()) return picked;
  app.manage(std::make_shared<PickedFiles>());
  // Read back from the application, so that the caller gets the object held there rather than the
  // one just built.
  return app.try_state<PickedFiles>();
}

std::expected<fs::path, std::string> private_temp_dir() {
  auto runtime = framework::plugins::private_runtime_dir();
  if (!runtime) return std::unexpected(runtime.error());
  fs::path dir = *runtime / "tmp";
  // An existing entry is accepted at this point, whatever its kind; the lstat below decides
  // whether it is usable. Because lstat does not follow links, a link named "tmp" is refused even
  // when it leads to a folder.
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected(fmt::format("create {}: {}", dir.string(), std::strerror(errno)));
  }
  // The runtime folder is this user's alone, so a real folder found here is ours.
  struct stat info {};
  if (lstat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    return std::unexpected(fmt::format("{} is not a folder", dir.string()));
  }
  return dir;
}

void remember_picked_path(const framework::AppHandle& app, const fs::path& path,
                          framework::plugins::DialogKind kind) {
  auto picked = picked_files(app);
  if (kind == framework::plugins::DialogKind::kSave) {
    picked->add_save_target(path);
  } else {
    picked->add_opened(path);
  }
}

PathGuard::PathGuard(std::optional<fs::path> recordings_dir, std::optional<fs::path> temp_dir,
                     std::shared_ptr<const PickedFiles> picked)
    : recordings_dir_(canonical_root(recordings_dir)),
      temp_dir_(canonical_root(temp_dir)),
      picked_(std::move(picked)) {}

PathGuard PathGuard::for_app(const framework::AppHandle& app) {
  // A folder that cannot be determined becomes a missing root, which narrows what is allowed
  // instead of failing the call.
  return PathGuard(value_of(recordings_dir(app)), value_of(private_temp_dir()), picked_files(app));
}

bool PathGuard::in_roots(const fs::path& resolved) const {
  return (recordings_dir_ && is_inside(*recordings_dir_, resolved)) ||
         (temp_dir_ && is_inside(*temp_dir_, resolved));
}

std::expected<ResolvedPath, std::string> PathGuard::readable(const fs::path& path) const {
  auto resolved = resolve(path);
  if (!resolved) return std::unexpected(resolved.error());
  if (in_roots(resolved->path) || (picked_ && picked_->is_opened(resolved->path))) {
    return resolved;
  }
  return std::unexpected(std::string(kNotPicked));
}

std::expected<ResolvedPath, std::string> PathGuard::owned(const fs::path& path) const {
  auto resolved = resolve(path);
  if (!resolved) return std::unexpected(resolved.error());
  if (!in_roots(resolved->path)) return std::unexpected(std::string(kOutsideRoots));
  return resolved;
}

std::expected<fs::path, std::string> PathGuard::owned_entry(const fs::path& path) const {
  auto entry = resolve_entry(path);
  if (!entry) return std::unexpected(entry.error());
  // The folder is tested, not the entry. For a link in the recordings folder that leads outside,
  // owned refuses the target, while this method answers the path of the link, so the link can be
  // removed.
  if (!in_roots(entry->path.parent_path())) return std::unexpected(std::string(kOutsideRoots));
  return entry->path;
}

std::expected<WriteTarget, std::string> PathGuard::writable(const fs::path& path) const {
  auto entry = resolve_entry(path);
  if (!entry) return std::unexpected(entry.error());
  WriteTarget target{entry->path, true};
  // A picked save target is looked up first, so it keeps `follow_links` even when it lies in the
  // recordings folder. The temporary folder does not qualify for writing.
  if (!picked_ || !picked_->is_save_target(target.path)) {
    if (!recordings_dir_ || !is_inside(*recordings_dir_, target.path.parent_path())) {
      return std::unexpected(std::string(kNotSaveTarget));
    }
    target.follow_links = false;
  }
  // Tested after the permission checks, so a path that is not allowed gets the refusal text
  // whether or not its folder exists.
  if (!entry->exists) {
    return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory).message());
  }
  return target;
}

}  // namespace velka::recording
