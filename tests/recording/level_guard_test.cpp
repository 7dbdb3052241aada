/*
 * Runs blocks of samples through a LevelGuard, which scales them in place and returns whether they
 * held signal, and checks its gain, envelope and shared report. Gain is carried from block to
 * block: it climbs slowly towards a target, drops within one block when the result would clip, and
 * stays put during silence. Several tests therefore first feed many blocks to bring it to a known
 * level.
 */
#include "recording/level_guard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace velka::recording {
namespace {

constexpr float kRate = 48000.0f;

// At 48 samples per cycle, a block of 480 holds ten full cycles and reaches its peak. `offset`
// continues the phase, so successive blocks form one unbroken tone.
std::vector<float> sine(float peak, std::size_t n, std::size_t offset = 0) {
  std::vector<float> block(n);
  for (std::size_t i = 0; i < n; ++i) {
    block[i] = peak * std::sin(2.0f * std::numbers::pi_v<float> * 1000.0f *
                               static_cast<float>(i + offset) / kRate);
  }
  return block;
}

// Blocks of `peak`, with the peak sample at the block's end.
std::vector<float> flat(float peak, std::size_t n) { return std::vector<float>(n, peak); }

class LevelGuardTest : public ::testing::Test {
 protected:
  std::shared_ptr<LevelReport> report = std::make_shared<LevelReport>();
  LevelGuard guard{report, kRate};
};

TEST_F(LevelGuardTest, EmptyBlockChangesNothing) {
  std::vector<float> empty;
  EXPECT_FALSE(guard.process(empty));
  EXPECT_EQ(guard.envelope(), LevelGuard::kEnvelopeFloor);
  EXPECT_EQ(report->gain(), 1.0f);  // never stored: an all-zero word reads as 1.0
}

TEST_F(LevelGuardTest, BlockAtTheGateIsSilenceAndHoldsTheGain) {
  auto loud = sine(0.1f, 4800);
  ASSERT_TRUE(guard.process(loud));
  const float gain = guard.gain();
  const float envelope = guard.envelope();
  ASSERT_GT(gain, 1.0f);

  // A peak exactly at the gate still counts as silence. The block lasts 480 / 48000 = 0.01 s, over
  // which the envelope decays by a factor of about 0.9975.
  auto quiet = flat(LevelGuard::kSignalGate, 480);
  EXPECT_FALSE(guard.process(quiet));
  EXPECT_EQ(guard.gain(), gain);
  EXPECT_FLOAT_EQ(guard.envelope(), envelope * std::exp(-0.25f * 0.01f));
  // The held gain is still applied.
  EXPECT_FLOAT_EQ(quiet[0], LevelGuard::kSignalGate * gain);
}

TEST_F(LevelGuardTest, RisesAtMostSixDecibelsPerSecondTowardsTheTarget) {
  float previous = 1.0f;
  for (int block = 0; block < 2000; ++block) {  // 20 s of 10 ms blocks
    auto samples = sine(0.1f, 480, static_cast<std::size_t>(block) * 480);
    guard.process(samples);
    const float rise_db = 20.0f * std::log10(guard.gain() / previous);
    EXPECT_LE(rise_db, 6.0f * 0.01f + 1e-4f);
    // The target is 0.3 / 0.1 = 3, or about 9.5 dB. At 6 dB per second that takes about 1.6 s, so
    // the 20 s run ends well settled.
    EXPECT_LE(guard.gain(), 0.3f / 0.1f + 1e-4f);
    previous = guard.gain();
  }
  EXPECT_NEAR(guard.gain(), 3.0f, 0.01f);
  EXPECT_NEAR(report->gain(), guard.gain(), 1e-6f);
  EXPECT_NEAR(report->max_gain(), guard.max_gain(), 1e-6f);
}

TEST_F(LevelGuardTest, LimitsAtOnceWhenABlockWouldClip) {
  // Faint signal until the gain tops out at 8.
  for (int block = 0; block < 4000; ++block) {
    auto samples =
        sine(0.001f + LevelGuard::kSignalGate, 480, static_cast<std::size_t>(block) * 480);
    guard.process(samples);
  }
  ASSERT_FLOAT_EQ(guard.gain(), 8.0f);
  auto loud = flat(0.5f, 480);
  EXPECT_TRUE(guard.process(loud));
  // At gain 8 the peak of 0.5 would become 4.0. The gain falls to 1.9 in this one block, which
  // brings the peak to 0.95, while the reported maximum stays at 8.
  EXPECT_FLOAT_EQ(guard.gain(), 1.9f);
  EXPECT_FLOAT_EQ(report->max_gain(), 8.0f);
  // Ramped from 8.0 to 1.9 across the block.
  const float step = (1.9f - 8.0f) / 480.0f;
  // The first sample already has one step of the ramp applied, rather than the old gain of 8.
  EXPECT_FLOAT_EQ(loud[0], 0.5f * (8.0f + step));
  EXPECT_NEAR(loud[479], 0.5f * 1.9f, 1e-4f);
}

TEST_F(LevelGuardTest, NeverAttenuatesBelowUnity) {
  // Reaching a level of 0.3 from 0.99 would take a gain near 0.3, but the gain has a floor of 1.
  auto hot = flat(0.99f, 480);
  EXPECT_TRUE(guard.process(hot));
  EXPECT_EQ(guard.gain(), 1.0f);
  EXPECT_EQ(hot[0], 0.99f);  // unity both ends: samples untouched
}

TEST_F(LevelGuardTest, NanSamplesArePassedOverForThePeak) {
  // Comparisons with NaN are false, so the peak must come from the real samples: 0.002 is below
  // the gate, and 0.2 is above it although NaNs surround it.
  std::vector<float> block(480, std::numeric_limits<float>::quiet_NaN());
  block[100] = 0.002f;
  EXPECT_FALSE(guard.process(block));
  block[200] = 0.2f;
  EXPECT_TRUE(guard.process(block));
}

TEST(LevelReport, AllZeroWordsReadAsUnity) {
  LevelReport report;
  EXPECT_EQ(report.gain(), 1.0f);
  EXPECT_EQ(report.max_gain(), 1.0f);
  // The current gain comes first, the maximum second; different values reveal a mix-up.
  report.store(2.5f, 7.25f);
  EXPECT_EQ(report.gain(), 2.5f);
  EXPECT_EQ(report.max_gain(), 7.25f);
  report.reset();
  EXPECT_EQ(report.max_gain(), 1.0f);
}

}  // namespace
}  // namespace velka::recording
