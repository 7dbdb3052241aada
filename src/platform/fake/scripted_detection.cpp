/*
 * Answers detection queries with values stored beforehand, and counts process lookups and window
 * listings so that a test can check how often they happen.
 */
#include "platform/fake/scripted_detection.h"

namespace velka::platform::fake {

std::expected<std::vector<std::uint32_t>, std::string>
ScriptedCaptureSessions::capturing_process_ids() {
  return answer_;
}

void ScriptedProcesses::set(const std::vector<ProcessEntry>& processes) {
  processes_.clear();
  for (const ProcessEntry& process : processes) processes_.insert_or_assign(process.pid, process);
}

std::optional<ProcessEntry> ScriptedProcesses::find(std::uint32_t pid) {
  // Counted before the search, so a lookup that finds nothing counts too.
  ++lookups_;
  const auto found = processes_.find(pid);
  if (found == processes_.end()) return std::nullopt;
  return found->second;
}

std::vector<WindowEntry> ScriptedWindows::visible_top_level_windows() {
  ++listings_;
  return windows_;
}

}  // namespace velka::platform::fake
