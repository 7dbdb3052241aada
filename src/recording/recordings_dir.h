#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "framework/app.h"

namespace velka::recording {

// The "recordings" folder of the application's data folder, created when missing.
// Fails with "app_data_dir: {}" or "create recordings dir: {}".
std::expected<std::filesystem::path, std::string> recordings_dir(const framework::AppHandle& app);
std::expected<std::filesystem::path, std::string> ensure_recordings_dir(
    const std::expected<std::filesystem::path, std::string>& data_dir);

}  // namespace velka::recording
