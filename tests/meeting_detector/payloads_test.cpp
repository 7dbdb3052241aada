/*
 * Compares the JSON of the meeting payloads as exact text, so a changed field order or a missing
 * app no longer written as null fails.
 */
#include "meeting_detector/payloads.h"

#include <gtest/gtest.h>

namespace velka::meeting_detector {
namespace {

TEST(PayloadJson, RecordsKeepTheirFieldOrderAndNumberForms) {
  EXPECT_EQ(to_json(MeetingStartedPayload{std::nullopt, "mic"}), R"({"app":null,"source":"mic"})");
  EXPECT_EQ(to_json(MeetingStartedPayload{"Zoom", "mic"}), R"({"app":"Zoom","source":"mic"})");
  EXPECT_EQ(to_json(MeetingEndedPayload{"mic-released"}), R"({"reason":"mic-released"})");
}

}  // namespace
}  // namespace velka::meeting_detector
