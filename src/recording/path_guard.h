// Which paths the file commands may touch: the recordings folder, the application's private
// temporary folder, and files the user picked in a native dialog during this run.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "framework/app.h"
#include "framework/plugins/dialog.h"

namespace velka::recording {

// The application's private temporary folder: "tmp" in the per-user private runtime folder
// (framework/plugins/runtime_dir.h), created 0700 when missing. Imports are written there.
std::expected<std::filesystem::path, std::string> private_temp_dir();

// Files chosen in the native file dialogs during this run, managed as application state. Opened
// files may be read; save targets may be written.
class PickedFiles {
 public:
  void add_opened(const std::filesystem::path& path);
  void add_save_target(const std::filesystem::path& path);
  // `resolved` as PathGuard resolves it.
  bool is_opened(const std::filesystem::path& resolved) const;
  bool is_save_target(const std::filesystem::path& resolved) const;

 private:
  mutable std::mutex mutex_;
  std::set<std::filesystem::path> opened_;
  std::set<std::filesystem::path> save_targets_;
};

// The application's registry, created on first use.
std::shared_ptr<PickedFiles> picked_files(const framework::AppHandle& app);

// The dialog plug-in's PickedPathSink: records a picked path in the application's registry.
void remember_picked_path(const framework::AppHandle& app, const std::filesystem::path& path,
                          framework::plugins::DialogKind kind);

// A path with every link resolved; `exists` is false when nothing is there (the existing part of
// the path is resolved, the rest kept as written).
struct ResolvedPath {
  std::filesystem::path path;
  bool exists = false;
};

// Where a write goes: `follow_links` only for a target the user picked in the save dialog.
struct WriteTarget {
  std::filesystem::path path;
  bool follow_links = false;
};

class PathGuard {
 public:
  // Roots that are missing are left out.
  PathGuard(std::optional<std::filesystem::path> recordings_dir,
            std::optional<std::filesystem::path> temp_dir,
            std::shared_ptr<const PickedFiles> picked);
  static PathGuard for_app(const framework::AppHandle& app);

  // A file or folder to read or show: inside a root, or a file picked for opening.
  std::expected<ResolvedPath, std::string> readable(const std::filesystem::path& path) const;
  // A file the application made and may replace or delete: inside a root.
  std::expected<ResolvedPath, std::string> owned(const std::filesystem::path& path) const;
  // A directory entry to delete without following it: its folder resolved and inside a root.
  std::expected<std::filesystem::path, std::string> owned_entry(
      const std::filesystem::path& path) const;
  // A file to create or replace: a save target picked in this run, or an entry of the recordings
  // folder. Fails with the operating system's text when the folder does not exist.
  std::expected<WriteTarget, std::string> writable(const std::filesystem::path& path) const;

 private:
  bool in_roots(const std::filesystem::path& resolved) const;

  std::optional<std::filesystem::path> recordings_dir_;
  std::optional<std::filesystem::path> temp_dir_;
  std::shared_ptr<const PickedFiles> picked_;
};

}  // namespace velka::recording
