// The application's private temporary folder: per user, mode 0700, never the shared /tmp itself.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "framework/app.h"

namespace velka::recording {

// "$XDG_RUNTIME_DIR/velka" when the runtime folder is the user's own private folder, else "tmp"
// in the application's data folder; created when missing and kept at 0700.
std::expected<std::filesystem::path, std::string> private_temp_dir(const framework::AppHandle& app);
std::expected<std::filesystem::path, std::string> private_temp_dir(
    const std::expected<std::filesystem::path, std::string>& data_dir);

// Creates `dir` (its parent must exist) or checks an existing one: a real directory owned by this
// user, its mode narrowed to 0700.
std::expected<void, std::string> ensure_private_dir(const std::filesystem::path& dir);

}  // namespace velka::recording
