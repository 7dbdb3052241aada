/*
 * Debounces microphone probe answers into meeting start and end announcements. On each tick
 * settle_tick updates the state, and its in_meeting result then goes to announce_transition, which
 * compares it with the last announced value.
 */
#include "meeting_detector/detector_state.h"

#include <algorithm>

namespace velka::meeting_detector {

std::chrono::seconds next_poll_interval(std::chrono::seconds previous, bool server_failed) {
  if (!server_failed) return POLL_INTERVAL;
  // Repeated failures starting from 2 seconds give 4, 8, 16 and then 30, since 32 exceeds the
  // maximum.
  return std::min(previous * 2, MAX_POLL_INTERVAL);
}

SettledTick settle_tick(DetectorState& state, bool recording, MonotonicTime now,
                        const MicProbe& probe) {
  if (state.was_recording && !recording) {
    state.cooldown_until = now + POST_RECORDING_COOLDOWN;
    // Dropping the half-counted answer means two fresh equal answers are needed after the
    // cooldown.
    state.pending.reset();
    state.pending_count = 0;
  }
  SettledTick tick;
  tick.in_cooldown = state.cooldown_until.has_value() && now < *state.cooldown_until;

  if (!tick.in_cooldown) {
    // An empty pending equals neither true nor false, so the first answer starts a count of 1.
    if (state.pending == probe.in_call) {
      ++state.pending_count;
    } else {
      state.pending = probe.in_call;
      state.pending_count = 1;
    }
    if (state.pending_count >= STABLE_TICKS) {
      const bool answer = probe.in_call;
      state.accepted = answer;
      state.accepted_app = answer ? probe.app : std::nullopt;
      if (!state.primed) {
        state.primed = true;
        // Copying the first settled answer into prev keeps a meeting already under way from being
        // announced.
        state.prev = answer;
        state.was_recording = recording;
        tick.primed_now = true;
      }
    }
  }
  // Returning prev during the cooldown makes announce_transition see no change.
  tick.in_meeting = tick.in_cooldown ? state.prev : state.accepted;
  return tick;
}

std::optional<MeetingTransition> announce_transition(DetectorState& state, bool in_meeting,
                                                     bool recording, const MicProbe& probe) {
  if (!state.primed) return std::nullopt;
  std::optional<MeetingTransition> transition;
  if (in_meeting && !state.prev) {
    transition = MeetingStartedPayload{state.accepted_app ? state.accepted_app : probe.app, "mic"};
  } else if (!in_meeting && state.prev) {
    transition = MeetingEndedPayload{recording ? "meeting-ended" : "mic-released"};
  }
  state.prev = in_meeting;
  return transition;
}

}  // namespace velka::meeting_detector
