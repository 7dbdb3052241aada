// Child processes started without a shell (posix_spawn), for the ffmpeg sidecar and the file
// manager.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velka::recording {

struct ProcessOutput {
  std::optional<int> exit_code;  // none when a signal ended the process
  std::string standard_output;
  std::string standard_error;

  bool succeeded() const { return exit_code == 0; }
};

// Runs `program` (a path; PATH is not searched) with `args` and an empty standard input, collects
// both outputs and waits for it to end. Fails with the operating system's text when it cannot be
// started.
std::expected<ProcessOutput, std::string> run_to_completion(const std::filesystem::path& program,
                                                            const std::vector<std::string>& args);

// Starts `program`, searched on PATH, with `args` and no standard streams, without waiting for it.
// A thread of its own reaps it and then calls `on_exit` with whether it ended with code 0.
std::expected<void, std::string> spawn_detached(const std::string& program,
                                                const std::vector<std::string>& args,
                                                std::function<void(bool)> on_exit = {});

// The executable file `name` in the first directory of PATH that holds one.
std::optional<std::filesystem::path> find_on_path(std::string_view name);

}  // namespace velka::recording
