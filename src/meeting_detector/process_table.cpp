/*
 * Looks processes up through a per-scan cache and walks their parent links, either to name a
 * web-view helper after its host or to recognise this program's descendants. Both walks are
 * bounded, so a loop in the parent links cannot hang them.
 */
#include "meeting_detector/process_table.h"

#include <fmt/format.h>

#include "meeting_detector/name_tables.h"
#include "meeting_detector/unicode_text.h"

namespace velka::meeting_detector {

namespace {

constexpr std::string_view kExeSuffix = ".exe";
constexpr int kNameWalkLimit = 6;
constexpr int kOwnershipWalkLimit = 8;

}  // namespace

std::string normalize_process_name(std::string_view name) {
  std::string lower = to_lower(name);
  // Lower-casing first lets one suffix cover all spellings: "Zoom.EXE" becomes "zoom.exe", then
  // "zoom".
  if (lower.ends_with(kExeSuffix)) lower.resize(lower.size() - kExeSuffix.size());
  return lower;
}

const ProcessInfo* ProcessTable::find(std::uint32_t pid) {
  // The empty entry is kept when the lookup fails, so an unknown pid is not asked for again.
  // Pointers into an unordered_map survive later insertions, which lets process_name_for_pid hold
  // `start` while it looks up parents.
  auto [entry, inserted] = read_.try_emplace(pid);
  if (inserted) {
    if (auto process = processes_.find(pid)) {
      entry->second = ProcessInfo{normalize_process_name(process->name), process->parent_pid};
    }
  }
  return entry->second ? &*entry->second : nullptr;
}

std::string process_name_for_pid(ProcessTable& table, std::uint32_t pid) {
  const ProcessInfo* start = table.find(pid);
  if (start == nullptr) return fmt::format("pid {}", pid);
  const ProcessInfo* current = start;
  std::uint32_t current_pid = pid;
  for (int examined = 1;; ++examined) {
    if (!is_webview_host(current->name)) return current->name;
    const std::uint32_t parent_pid = current->parent_pid;
    // Six processes are examined at most, the start and five ancestors; after that the helper
    // keeps its own name.
    if (examined >= kNameWalkLimit || parent_pid == 0 || parent_pid == current_pid) break;
    const ProcessInfo* parent = table.find(parent_pid);
    if (parent == nullptr) break;
    current = parent;
    current_pid = parent_pid;
  }
  return start->name;
}

bool belongs_to_process(ProcessTable& table, std::uint32_t pid, std::uint32_t own_pid) {
  std::uint32_t current = pid;
  for (int compared = 0; compared < kOwnershipWalkLimit; ++compared) {
    // Compared before the lookup, so own_pid matches even if its process cannot be read.
    if (current == own_pid) return true;
    const ProcessInfo* process = table.find(current);
    if (process == nullptr) return false;
    const std::uint32_t parent = process->parent_pid;
    if (parent == 0 || parent == current) return false;
    current = parent;
  }
  return false;
}

}  // namespace velka::meeting_detector
