// Capture sessions from the PulseAudio server (PipeWire's too): its record streams
// ("source outputs") and the processes that own them.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/capture_sessions.h"
#include "platform/pulse/pulse_caller_connection.h"

namespace velka::platform::pulse {

// A stream counts when it runs (is not corked) on a microphone: a source that is not the monitor
// of an output, or whichever source the server's default source is. Its owner is the process id
// that the client reports of itself, kept only when /proc shows that process running the binary
// the client names. Connects on first use and reconnects after the connection failed; the
// connection's main loop runs only while a question is asked.
class PulseCaptureSessions final : public CaptureSessions {
 public:
  explicit PulseCaptureSessions(std::filesystem::path proc_root = "/proc");
  ~PulseCaptureSessions() override;

  std::expected<std::vector<std::uint32_t>, std::string> capturing_process_ids() override;

 private:
  std::filesystem::path proc_root_;
  std::unique_ptr<CallerConnection> connection_;
};

}  // namespace velka::platform::pulse
