// Replacing a file in one step: the new contents go to a temporary file beside it, reach the disk,
// and are renamed over the old file, so readers see either the old or the new file, never a part.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace velka::framework::plugins {

std::expected<void, std::string> replace_file(const std::filesystem::path& path,
                                              std::string_view contents, mode_t mode);

}  // namespace velka::framework::plugins
