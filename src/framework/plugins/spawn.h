// Child processes started without a shell: run to completion with captured output, or detached.
#pragma once

#include <chrono>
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

// How long a child may take: `deadline` in all, and at most `quiet` without writing anything to
// its standard output or error.
struct ChildLimits {
  std::chrono::milliseconds deadline;
  std::chrono::milliseconds quiet;
};

// A helper that answers at once and prints only at its end (xdg-mime, dbus-send).
inline constexpr ChildLimits kHelperLimits{std::chrono::minutes(1), std::chrono::minutes(1)};
// A media tool such as ffmpeg, which reports its progress on standard error as it goes.
inline constexpr ChildLimits kMediaToolLimits{std::chrono::hours(1), std::chrono::minutes(2)};

struct SpawnOptions {
  std::optional<std::filesystem::path> cwd;
  // Extra variables set for the child on top of this process's environment.
  std::vector<std::pair<std::string, std::string>> env;
  ChildLimits limits = kHelperLimits;
  // An open descriptor of this process that the child gets as its descriptor 3.
  std::optional<int> descriptor_3;
};

// Runs `program` (a path) with `args`, standard input empty, in a process group of its own, and
// waits for it; fails with the system's text when it cannot be started. A child that overruns its
// limits is killed with its process group and reaped, and the call fails with "{program name} did
// not finish within {} s and was stopped" or "{program name} made no progress for {} s and was
// stopped".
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
