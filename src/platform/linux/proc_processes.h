// Processes from a /proc file system.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/processes.h"

namespace velka::platform::procfs {

class ProcProcesses final : public Processes {
 public:
  explicit ProcProcesses(std::filesystem::path proc_root = "/proc");
  // A process is named after its executable file (the target of its "exe" link), or after its
  // command name when that link cannot be read (kernel threads, other users' processes).
  std::optional<ProcessEntry> find(std::uint32_t pid) override;
  std::uint32_t current_process_id() const override;

 private:
  std::filesystem::path root_;
};

// A process id written in decimal; 0 and anything else is no id.
std::optional<std::uint32_t> parse_process_id(std::string_view text);

// The file name of the executable that `pid` runs, from its "exe" link.
std::optional<std::string> executable_name(const std::filesystem::path& proc_root,
                                           std::uint32_t pid);

// Whether process `pid` runs an executable named `binary`, as a client claims of itself: its "exe"
// link names that file, or, when the link cannot be read, its command name (which the kernel cuts
// to 15 bytes) is the start of `binary`.
bool process_runs_binary(const std::filesystem::path& proc_root, std::uint32_t pid,
                         std::string_view binary);

}  // namespace velka::platform::procfs
