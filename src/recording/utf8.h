// UTF-8 checks and lossy conversion for file names, paths and program output.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velka::recording {

bool is_valid_utf8(std::string_view bytes);

// `bytes` with every ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// The path as text, ill-formed sequences replaced.
inline std::string path_text(const std::filesystem::path& path) {
  return utf8_lossy(path.native());
}

}  // namespace velka::recording
