#include "recording_opus/sidecar.h"

#include <unistd.h>

#include "recording/subprocess.h"

namespace velka::recording_opus {

std::expected<std::filesystem::path, std::string> sidecar_program(std::string_view name) {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected(error.message());
  std::filesystem::path beside = executable.parent_path() / "binaries" / name;
  if (access(beside.c_str(), X_OK) == 0) return beside;
  if (auto on_path = recording::find_on_path(name)) return *on_path;
  return beside;
}

}  // namespace velka::recording_opus
