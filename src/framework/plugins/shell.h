// Sidecar programs: the executables the configuration ships beside the application
// ("externalBin"), run without a shell within the access table's shell scope.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/plugins/spawn.h"

namespace velka::framework::plugins {

// The file of the configured sidecar `name` ("binaries/ffmpeg"): `name` beside the executable,
// else its file name on PATH. Fails for a name the configuration does not list.
std::expected<std::filesystem::path, std::string> sidecar_path(const AppHandle& app,
                                                               std::string_view name);

// Runs the configured sidecar `name` with `args` to completion.
std::expected<ProcessOutput, std::string> run_sidecar(const AppHandle& app, std::string_view name,
                                                      const std::vector<std::string>& args);

// "plugin:shell|execute" {program, args, options: {sidecar, cwd?}} answers {code, signal, stdout,
// stderr} once the program ended; a program outside the scope is refused with "program not allowed
// on the configured shell scope: " + its name.
class ShellPlugin final : public Plugin {
 public:
  std::string name() const override { return "shell"; }
  std::expected<void, std::string> initialize(const AppHandle& app,
                                              const nlohmann::json& settings) override;
};

}  // namespace velka::framework::plugins
