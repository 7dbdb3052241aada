// The meeting detector's lines on standard output, opened by "[MeetingDetector]".
#pragma once

#include <optional>
#include <string>

#include "meeting_detector/detector_state.h"
#include "meeting_detector/mic_probe.h"

namespace velka::meeting_detector {

// None, or Some("text") with a double quote, a backslash or a control character escaped.
std::string optional_text(const std::optional<std::string>& text);
// None, Some(true) or Some(false).
std::string optional_flag(std::optional<bool> flag);

std::string start_line(const MicProbe& probe);
std::string trace_line(const DetectorState& state, const SettledTick& tick, const MicProbe& probe,
                       bool recording);
std::string started_line(const std::optional<std::string>& app, const MicProbe& probe);
std::string ended_line(const std::string& reason, const MicProbe& probe);

}  // namespace velka::meeting_detector
