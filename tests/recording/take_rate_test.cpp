/*
 * Checks the two pure functions behind the rate correction with tables of numbers: one snaps a
 * measured rate to a standard one, the other decides whether a header rate should be replaced.
 */
#include "recording/take_rate.h"

#include <gtest/gtest.h>

namespace velka::recording {
namespace {

struct SnapCase {
  double measured;
  std::uint32_t expected;
};

class SnapToStandardRate : public ::testing::TestWithParam<SnapCase> {};

TEST_P(SnapToStandardRate, PicksTheNearestWithTiesToTheLower) {
  EXPECT_EQ(snap_to_standard_rate(GetParam().measured), GetParam().expected);
}

// 9,512.5 lies exactly between 8,000 and 11,025 and goes down, as does 23,025 between 22,050 and
// 24,000. Values outside the range go to its ends: 0 to 8,000 and 96,000 to 48,000.
INSTANTIATE_TEST_SUITE_P(Cases, SnapToStandardRate,
                         ::testing::Values(SnapCase{9512.5, 8000}, SnapCase{9513.0, 11025},
                                           SnapCase{0.0, 8000}, SnapCase{46000.0, 44100},
                                           SnapCase{47000.0, 48000}, SnapCase{96000.0, 48000},
                                           SnapCase{23025.0, 22050}, SnapCase{23026.0, 24000}));

struct CorrectionCase {
  const char* name;
  std::uint32_t header;
  std::uint64_t samples;
  double active_secs;
  // nullopt means that the header stays as it is.
  std::optional<std::uint32_t> expected;
};

class CorrectedRate : public ::testing::TestWithParam<CorrectionCase> {};

TEST_P(CorrectedRate, RewritesOnlyBeyondFivePercent) {
  const auto& c = GetParam();
  // The name appears in failure messages alone, so it may contain spaces and percent signs.
  EXPECT_EQ(corrected_rate(c.header, c.samples, c.active_secs), c.expected) << c.name;
}

// 463,491 / 10 = 46,349.1 Hz is 5.1 % above 44,100 and nearer to 48,000. 520,000 / 10 = 52,000 Hz
// is also too far off, but snaps back to the header's own 48,000, so nothing changes.
INSTANTIATE_TEST_SUITE_P(
    Cases, CorrectedRate,
    ::testing::Values(CorrectionCase{"44.1k header, 48k measured", 44100, 2'880'000, 60.0, 48000},
                      CorrectionCase{"4.9 % slow stays", 48000, 456'480, 10.0, std::nullopt},
                      CorrectionCase{"5.1 % slow is rewritten", 48000, 455'520, 10.0, 44100},
                      CorrectionCase{"4.9 % fast stays", 44100, 462'609, 10.0, std::nullopt},
                      CorrectionCase{"5.1 % fast snaps to 48k", 44100, 463'491, 10.0, 48000},
                      CorrectionCase{"snaps to the header", 48000, 520'000, 10.0, std::nullopt},
                      CorrectionCase{"one second is too short", 48000, 16'000, 1.0, std::nullopt},
                      CorrectionCase{"no samples", 48000, 0, 10.0, std::nullopt},
                      CorrectionCase{"header 0", 0, 480'000, 10.0, std::nullopt}));

}  // namespace
}  // namespace velka::recording
