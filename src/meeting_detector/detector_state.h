// The meeting detector's debounce: two equal probe answers in a row settle a change, the first
// settled answer only primes, and for a while after a recording stops the state holds.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "meeting_detector/mic_probe.h"
#include "meeting_detector/payloads.h"

namespace velka::meeting_detector {

using MonotonicTime = std::chrono::steady_clock::time_point;

inline constexpr std::chrono::seconds POLL_INTERVAL{2};
inline constexpr std::chrono::seconds MAX_POLL_INTERVAL{30};
inline constexpr std::uint32_t STABLE_TICKS = 2;
inline constexpr std::chrono::seconds POST_RECORDING_COOLDOWN{8};

struct DetectorState {
  bool accepted = false;
  std::optional<std::string> accepted_app;
  // The meeting state last announced.
  bool prev = false;
  bool primed = false;
  std::optional<bool> pending;
  std::uint32_t pending_count = 0;
  std::optional<MonotonicTime> cooldown_until;
  bool was_recording = false;
};

struct SettledTick {
  // This tick settled the first answer: it announces nothing and writes no trace.
  bool primed_now = false;
  bool in_meeting = false;
  bool in_cooldown = false;
};

// Counts one probe answer taken at `now` with `recording` as read before the probe.
SettledTick settle_tick(DetectorState& state, bool recording, MonotonicTime now,
                        const MicProbe& probe);

// The pause after a poll: POLL_INTERVAL once the sound server answers; while it fails, twice the
// pause before, at most MAX_POLL_INTERVAL.
std::chrono::seconds next_poll_interval(std::chrono::seconds previous, bool server_failed);

using MeetingTransition = std::variant<MeetingStartedPayload, MeetingEndedPayload>;

// After settle_tick on a primed detector: the change of meeting state to announce, if any.
std::optional<MeetingTransition> announce_transition(DetectorState& state, bool in_meeting,
                                                     bool recording, const MicProbe& probe);

}  // namespace velka::meeting_detector
