// The meeting detector: a thread that polls the microphone-session probe every two seconds (less
// often while the sound server is unreachable) and announces meetings that start and end as
// "velka:meeting:started" and "velka:meeting:ended".
#pragma once

#include <atomic>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "framework/app.h"
#include "meeting_detector/detector_state.h"
#include "meeting_detector/mic_probe.h"

namespace velka::meeting_detector {

inline constexpr std::string_view kMeetingStartedEvent = "velka:meeting:started";
inline constexpr std::string_view kMeetingEndedEvent = "velka:meeting:ended";
inline constexpr std::string_view kTraceVariable = "VELKA_DETECTOR_TRACE";

using MicProbeSource = std::function<MicProbe(bool recording)>;
using LineWriter = std::function<void(const std::string& line)>;

// Writes `line` and a line break to standard output.
void write_stdout_line(const std::string& line);

// The trace switch: "1" or "true" in any mix of ASCII letter cases; null (unset) is off.
bool detector_trace_enabled(const char* value);

// The loop's state and steps; the thread runs start() once and then tick() forever.
class MeetingDetector {
 public:
  MeetingDetector(framework::AppHandle app, std::shared_ptr<std::atomic<bool>> recording_active,
                  MicProbeSource probe, const base::Clock& clock,
                  LineWriter write_line = write_stdout_line);

  // Probes once for the start line (not counted) and reads the trace switch.
  void start();
  // One poll: counts the probe's answer, announces a change, then sleeps POLL_INTERVAL, or longer
  // while the sound server cannot be reached (next_poll_interval).
  void tick();

  const DetectorState& state() const { return state_; }
  bool tracing() const { return trace_; }

 private:
  void announce(const MeetingTransition& transition, const MicProbe& probe);

  framework::AppHandle app_;
  std::shared_ptr<std::atomic<bool>> recording_active_;
  MicProbeSource probe_;
  const base::Clock& clock_;
  LineWriter write_line_;
  DetectorState state_;
  std::chrono::seconds poll_interval_ = POLL_INTERVAL;
  bool trace_ = false;
};

// The thread's body with the system's capture sessions, processes and windows; never returns.
[[noreturn]] void meeting_detector_loop(framework::AppHandle app,
                                        std::shared_ptr<std::atomic<bool>> recording_active);

// Starts the detector thread for the rest of the process and returns at once; fails with
// "Failed to spawn meeting detector thread" and the system's error.
std::expected<void, std::string> spawn_meeting_detector(
    const framework::AppHandle& app, std::shared_ptr<std::atomic<bool>> recording_active);

}  // namespace velka::meeting_detector
