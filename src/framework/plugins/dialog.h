// Native file dialogs for the pages: open and save. Every path the user picks is reported to the
// application, which lets its file commands use it.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app.h"

namespace velka::framework::plugins {

struct DialogFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

enum class DialogKind { kOpen, kSave };

struct FileDialogRequest {
  DialogKind kind = DialogKind::kOpen;
  std::string title;
  std::vector<DialogFilter> filters;
  bool multiple = false;   // open: several files
  bool directory = false;  // open: a folder instead of files
  std::optional<std::string> default_path;
};

// The chosen paths (none when the user cancelled), or why no dialog could be shown.
using DialogResult = std::expected<std::vector<std::filesystem::path>, std::string>;
// Shows a dialog and calls `done` once, on any thread.
using FileDialogs = std::function<void(const AppHandle& app, FileDialogRequest request,
                                       std::function<void(DialogResult)> done)>;
inline constexpr std::string_view kNoDisplayError = "file dialogs need a display";

// Dialogs where there is no display to show them on: every request fails with kNoDisplayError.
FileDialogs displayless_file_dialogs();

// Told of every picked path before the page gets it.
using PickedPathSink =
    std::function<void(const AppHandle& app, const std::filesystem::path& path, DialogKind kind)>;

// "plugin:dialog|open" {options: {title?, filters?, multiple?, directory?, defaultPath?}} answers
// null, a path, or a list of paths when `multiple`; "plugin:dialog|save" {options: {title?,
// filters?, defaultPath?}} answers null or a path.
class DialogPlugin final : public Plugin {
 public:
  DialogPlugin(FileDialogs dialogs, PickedPathSink on_picked)
      : dialogs_(std::move(dialogs)), on_picked_(std::move(on_picked)) {}
  std::string name() const override { return "dialog"; }
  std::expected<void, std::string> initialize(const AppHandle& app,
                                              const nlohmann::json& settings) override;

 private:
  FileDialogs dialogs_;
  PickedPathSink on_picked_;
};

}  // namespace velka::framework::plugins
