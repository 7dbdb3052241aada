// The activity database's key file: 64 hexadecimal digits, the raw 256-bit key.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace velka::activity_store {

inline constexpr std::string_view kKeyFileName = "activity.key";

// The key held by the file at `path`, making the file first when it does not exist. An existing
// file is never replaced; a new one is written in full (mode 0600) before it appears under its
// name. Failures carry "read activity key: ", "create activity key: ", "write activity key: " or
// "stored activity DB key is invalid; refusing to overwrite".
std::expected<std::string, std::string> read_or_create_key(const std::filesystem::path& path);

// True for exactly 64 ASCII hexadecimal digits of either case.
bool is_valid_key(std::string_view text);

}  // namespace velka::activity_store
