/*
 * Builds the detector's log lines as strings and leaves the writing to the caller. Optional texts
 * go through optional_text, which quotes and escapes them, so a process name that holds a line
 * break cannot split a line. Nothing here keeps state. An absent value stays distinct from an
 * empty text: the first prints as None, the second as Some("").
 */
#include "meeting_detector/log_lines.h"

#include <fmt/format.h>

namespace velka::meeting_detector {

namespace {

void append_escaped(std::string_view text, std::string& out) {
  for (const char c : text) {
    // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would count
    // as below 0x20; the unsigned copy lets them pass through unescaped.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          out += fmt::format("\\u{{{:x}}}", byte);
        } else {
          out += c;
        }
    }
  }
}

}  // namespace

std::string optional_text(const std::optional<std::string>& text) {
  if (!text) return "None";
  std::string out = "Some(\"";
  append_escaped(*text, out);
  out += "\")";
  return out;
}

std::string optional_flag(std::optional<bool> flag) {
  if (!flag) return "None";
  return *flag ? "Some(true)" : "Some(false)";
}

std::string start_line(const MicProbe& probe) {
  return fmt::format(
      "[MeetingDetector] starting (poll {}s, initial in_call={} app={} owner={} reason={} "
      "clients={})",
      POLL_INTERVAL.count(), probe.in_call, optional_text(probe.app), optional_text(probe.owner),
      probe.reason, optional_text(probe.clients));
}

// MeetingDetector::tick calls this between settle_tick and announce_transition, so `state` is
// shown as it stands between the two. A pending value of true with a count of 1 prints as
// pending=Some(true)x1.
std::string trace_line(const DetectorState& state, const SettledTick& tick, const MicProbe& probe,
                       bool recording) {
  return fmt::format(
      "[MeetingDetector] tick \u2014 in_meeting={} (prev={}, primed={}) probe={} app={} owner={} "
      "reason={} clients={} pending={}x{} cooldown={} recording={}",
      tick.in_meeting, state.prev, state.primed, probe.in_call, optional_text(probe.app),
      optional_text(probe.owner), probe.reason, optional_text(probe.clients),
      optional_flag(state.pending), state.pending_count, tick.in_cooldown, recording);
}

std::string started_line(const std::optional<std::string>& app, const MicProbe& probe) {
  return fmt::format(
      "[MeetingDetector] meeting started \u2014 app={}, owner={}, reason={}, clients={}",
      optional_text(app), optional_text(probe.owner), probe.reason, optional_text(probe.clients));
}

// `reason` comes from the transition, probe_reason from the poll that led to it.
std::string ended_line(const std::string& reason, const MicProbe& probe) {
  return fmt::format(
      "[MeetingDetector] meeting ended \u2014 reason={}, owner={}, probe_reason={}, clients={}",
      reason, optional_text(probe.owner), probe.reason, optional_text(probe.clients));
}

}  // namespace velka::meeting_detector
