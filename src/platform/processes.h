// The process table: names and parent ids.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velka::platform {

struct ProcessEntry {
  std::uint32_t pid = 0;
  std::uint32_t parent_pid = 0;
  // The executable's file name as the system reports it (no case folding).
  std::string name;
};

class Processes {
 public:
  virtual ~Processes() = default;
  // The process with id `pid`; none when there is no such process or it cannot be read.
  virtual std::optional<ProcessEntry> find(std::uint32_t pid) = 0;
  virtual std::uint32_t current_process_id() const = 0;
};

}  // namespace velka::platform
