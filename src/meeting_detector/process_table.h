// The process table as the probe sees it during one call: each process read at most once, and
// only the processes the probe asks about (sessions, their ancestors, window owners).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/processes.h"

namespace velka::meeting_detector {

struct ProcessInfo {
  std::string name;
  std::uint32_t parent_pid = 0;
};

// Lower-cased, and without an ".exe" ending.
std::string normalize_process_name(std::string_view name);

class ProcessTable {
 public:
  explicit ProcessTable(platform::Processes& processes) : processes_(processes) {}

  // The process with its name normalised; null when the system does not know it.
  const ProcessInfo* find(std::uint32_t pid);

 private:
  platform::Processes& processes_;
  std::unordered_map<std::uint32_t, std::optional<ProcessInfo>> read_;
};

// The name the probe uses for a process: "pid {}" when the table does not hold it; a web-view
// helper process is named after the first ancestor (at most five up) that is not one.
std::string process_name_for_pid(ProcessTable& table, std::uint32_t pid);

// Whether `pid` is `own_pid` or one of its descendants, following at most seven parents.
bool belongs_to_process(ProcessTable& table, std::uint32_t pid, std::uint32_t own_pid);

}  // namespace velka::meeting_detector
