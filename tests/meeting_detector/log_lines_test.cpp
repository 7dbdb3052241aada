/*
 * Fixes the exact text of the detector's log lines, where optional values print as None or
 * Some(...) and strings inside Some are quoted and escaped.
 */
#include "meeting_detector/log_lines.h"

#include <gtest/gtest.h>

namespace velka::meeting_detector {
namespace {

TEST(OptionalText, PrintsNoneOrSomeWithEscapes) {
  EXPECT_EQ(optional_text(std::nullopt), "None");
  EXPECT_EQ(optional_text(std::string()), "Some(\"\")");
  EXPECT_EQ(optional_text("Zoom"), "Some(\"Zoom\")");
  EXPECT_EQ(optional_text("a\"b\\c"), R"(Some("a\"b\\c"))");
  EXPECT_EQ(optional_text("tab\there\nline\r\x1b"), R"(Some("tab\there\nline\r\u{1b}"))");
  EXPECT_EQ(optional_text("caf\u00e9 \u2014"), "Some(\"caf\u00e9 \u2014\")");
}

TEST(OptionalFlag, PrintsNoneOrSome) {
  EXPECT_EQ(optional_flag(std::nullopt), "None");
  EXPECT_EQ(optional_flag(true), "Some(true)");
  EXPECT_EQ(optional_flag(false), "Some(false)");
}

TEST(StartLine, ShowsTheFirstProbe) {
  MicProbe probe;
  // The reason is printed bare, without Some or quotes.
  probe.reason = "pulse: connect: Connection refused";
  EXPECT_EQ(start_line(probe),
            "[MeetingDetector] starting (poll 2s, initial in_call=false app=None owner=None "
            "reason=pulse: connect: Connection refused clients=None)");
}

}  // namespace
}  // namespace velka::meeting_detector
