// Locating a sidecar program shipped beside the executable.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace velka::recording_opus {

// "binaries/NAME" in the running executable's folder when it is there, else NAME on PATH, else
// the path beside the executable (which then fails to start). Fails only when the executable's own
// path cannot be read.
std::expected<std::filesystem::path, std::string> sidecar_program(std::string_view name);

}  // namespace velka::recording_opus
