// Child processes started without a shell: run to completion with captured output, or detached.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velka::framework::plugins {

struct ProcessOutput {
  std::optional<int> code;    // none when a signal ended the process
  std::optional<int> signal;  // the signal that ended it
  std::string standard_output;
  std::string standard_error;
};

struct SpawnOptions {
  std::optional<std::filesystem::path> cwd;
  // Extra variables set for the child on top of this process's environment.
  std::vector<std::pair<std::string, std::string>> env;
};

// Runs `program` (a path) with `args`, standard input empty, and waits for it; fails with the
// system's text when it cannot be started.
std::expected<ProcessOutput, std::string> run_to_completion(const std::filesystem::path& program,
                                                            const std::vector<std::string>& args,
                                                            const SpawnOptions& options = {});

// Starts `program` (a path) with `args` and no standard streams, without waiting; a detached
// thread reaps it.
std::expected<void, std::string> spawn_detached(const std::filesystem::path& program,
                                                const std::vector<std::string>& args);

// The executable `name` in the first directory of PATH that holds one.
std::optional<std::filesystem::path> find_on_path(std::string_view name);

// The path of this process's executable file.
std::expected<std::filesystem::path, std::string> current_executable();

}  // namespace velka::framework::plugins
