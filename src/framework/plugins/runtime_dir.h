// The per-user private folder for the application's runtime files (the instance socket, the tray
// icon's image).
#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace velka::framework::plugins {

// "$XDG_RUNTIME_DIR/velka" when XDG_RUNTIME_DIR names an absolute folder, else "velka-" + uid in
// the system's temporary folder; created when missing. The folder must be a real directory owned
// by this user; its mode is narrowed to 0700.
std::expected<std::filesystem::path, std::string> private_runtime_dir();

}  // namespace velka::framework::plugins
