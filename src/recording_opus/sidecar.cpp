/*
 * Turns a helper program's name into a path by probing the disk on each call, keeping no result
 * between calls.
 */
#include "recording_opus/sidecar.h"

#include <unistd.h>

#include "framework/plugins/spawn.h"

namespace velka::recording_opus {

namespace plugins = framework::plugins;

std::expected<std::filesystem::path, std::string> sidecar_program(std::string_view name) {
  auto executable = plugins::current_executable();
  if (!executable) return std::unexpected(executable.error());
  std::filesystem::path beside = executable->parent_path() / "binaries" / name;
  // A file that is present but not executable counts as absent, so PATH is tried next.
  if (access(beside.c_str(), X_OK) == 0) return beside;
  if (auto on_path = plugins::find_on_path(name)) return *on_path;
  return beside;
}

}  // namespace velka::recording_opus
