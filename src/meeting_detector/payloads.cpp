/*
 * Serialises each event payload as one JSON object in a single writer chain, where every key call
 * must be followed directly by the call for its value.
 */
#include "meeting_detector/payloads.h"

#include "base/json_text.h"

namespace velka::meeting_detector {

std::string to_json(const MeetingStartedPayload& payload) {
  return base::JsonWriter()
      .begin_object()
      .key("app")
      .optional_string(payload.app)
      .key("source")
      .string(payload.source)
      .end_object()
      .take();
}

std::string to_json(const MeetingEndedPayload& payload) {
  return base::JsonWriter().begin_object().key("reason").string(payload.reason).end_object().take();
}

}  // namespace velka::meeting_detector
