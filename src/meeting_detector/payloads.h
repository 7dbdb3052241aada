// The payloads of the "velka:meeting:started" and "velka:meeting:ended" events.
#pragma once

#include <optional>
#include <string>

namespace velka::meeting_detector {

struct MeetingStartedPayload {
  std::optional<std::string> app;
  std::string source;
};

struct MeetingEndedPayload {
  std::string reason;
};

std::string to_json(const MeetingStartedPayload& payload);
std::string to_json(const MeetingEndedPayload& payload);

}  // namespace velka::meeting_detector
