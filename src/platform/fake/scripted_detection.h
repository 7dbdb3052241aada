// Test backends for meeting detection: capture sessions, processes and windows that answer what a
// test sets.
#pragma once

#include <cstddef>
#include <unordered_map>

#include "platform/capture_sessions.h"
#include "platform/processes.h"
#include "platform/windows.h"

namespace velka::platform::fake {

class ScriptedCaptureSessions final : public CaptureSessions {
 public:
  void set(std::vector<std::uint32_t> process_ids) { answer_ = std::move(process_ids); }
  void fail(std::string error) { answer_ = std::unexpected(std::move(error)); }

  std::expected<std::vector<std::uint32_t>, std::string> capturing_process_ids() override;

 private:
  std::expected<std::vector<std::uint32_t>, std::string> answer_;
};

class ScriptedProcesses final : public Processes {
 public:
  explicit ScriptedProcesses(std::uint32_t current_process_id)
      : current_process_id_(current_process_id) {}
  // A later entry with the same id replaces an earlier one.
  void set(const std::vector<ProcessEntry>& processes);
  // How many times a process was looked up.
  std::size_t lookups() const { return lookups_; }

  std::optional<ProcessEntry> find(std::uint32_t pid) override;
  std::uint32_t current_process_id() const override { return current_process_id_; }

 private:
  std::uint32_t current_process_id_;
  std::unordered_map<std::uint32_t, ProcessEntry> processes_;
  std::size_t lookups_ = 0;
};

class ScriptedWindows final : public Windows {
 public:
  void set(std::vector<WindowEntry> windows) { windows_ = std::move(windows); }
  // How many times the windows were listed.
  std::size_t listings() const { return listings_; }

  std::vector<WindowEntry> visible_top_level_windows() override;

 private:
  std::vector<WindowEntry> windows_;
  std::size_t listings_ = 0;
};

}  // namespace velka::platform::fake
