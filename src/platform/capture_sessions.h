// Which processes are capturing from a microphone right now.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace velka::platform {

class CaptureSessions {
 public:
  virtual ~CaptureSessions() = default;
  // The ids of the processes with a running capture stream on a microphone, in the order the
  // sound server lists the streams, each id once. Fails with the sound server's error text.
  virtual std::expected<std::vector<std::uint32_t>, std::string> capturing_process_ids() = 0;
};

}  // namespace velka::platform
