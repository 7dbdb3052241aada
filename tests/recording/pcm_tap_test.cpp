/*
 * Pushes float blocks into a PcmTap and inspects the events it sends. The tap resamples from the
 * source rate to 16 kHz, converts to 16-bit values and sends batches of 1600 samples as base64 in
 * JSON, keeping the remainder for the next push. The fixture records event names and payloads, and
 * decode_frame turns a payload back into samples.
 */
#include "recording/pcm_tap.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <numeric>
#include <vector>

namespace velka::recording {
namespace {

// Undoes the tap's encoding independently of it: each character adds six bits, and a byte is taken
// off whenever eight or more are waiting. After two characters there are 12 bits, so one byte
// comes out and four bits stay for the next.
std::vector<std::int16_t> decode_frame(const std::string& payload) {
  const auto json = nlohmann::json::parse(payload);
  const std::string text = json.at("b64").get<std::string>();
  static const std::string alphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<unsigned char> bytes;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    if (c == '=') break;
    bits = bits << 6 | static_cast<std::uint32_t>(alphabet.find(c));
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes.push_back(static_cast<unsigned char>((bits >> count) & 0xFF));
    }
  }
  std::vector<std::int16_t> samples;
  // Bytes are paired low byte first; a lone last byte would be dropped.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    samples.push_back(static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8));
  }
  return samples;
}

class PcmTapTest : public ::testing::Test {
 protected:
  // `rate` is that of the incoming samples. The paused and active flags are shared with the test,
  // so changing them affects a tap already made.
  PcmTap tap(std::uint32_t rate) {
    return PcmTap(
        [this](const std::string& name, const std::string& payload) {
          names.push_back(name);
          payloads.push_back(payload);
        },
        paused, active, rate);
  }

  std::shared_ptr<std::atomic<bool>> paused = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<std::atomic<bool>> active = std::make_shared<std::atomic<bool>>(true);
  std::vector<std::string> names;
  std::vector<std::string> payloads;
};

// Samples whose 16-bit value is their index, so the chosen positions show in the output.
std::vector<float> indexed(std::size_t n) {
  std::vector<float> block(n);
  for (std::size_t i = 0; i < n; ++i) block[i] = static_cast<float>(i) / 32767.0f;
  return block;
}

TEST_F(PcmTapTest, At48kTakesEveryThirdSample) {
  auto feed = tap(48000);
  feed.push(indexed(4800));
  ASSERT_EQ(payloads.size(), 1u);
  EXPECT_EQ(names[0], "velka:recording:pcm-frame");
  const auto samples = decode_frame(payloads[0]);
  ASSERT_EQ(samples.size(), 1600u);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Dividing by 32767 and multiplying back can land just under the whole number and truncate to
    // one less, hence the tolerance of 1.
    ASSERT_NEAR(samples[i], static_cast<int>(3 * i), 1) << i;
  }
  EXPECT_EQ(feed.pending(), 0u);
  EXPECT_EQ(feed.frac_pos(), 0.0);
}

TEST_F(PcmTapTest, At44100ABlockOf441YieldsAbout160) {
  auto feed = tap(44100);
  std::size_t before = 0;
  // Each block is 10 ms, and the step of 44100 / 16000 = 2.75625 gives 160 outputs, or 161
  // depending on the carried position. Nine blocks give at most 1449, short of a batch, so
  // pending() just grows and the subtraction holds.
  for (int block = 0; block < 9; ++block) {
    feed.push(std::vector<float>(441, 0.0f));
    const std::size_t added = feed.pending() - before;
    EXPECT_TRUE(added == 160 || added == 161) << added;
    before = feed.pending();
  }
  EXPECT_TRUE(payloads.empty());
}

TEST_F(PcmTapTest, At8000EverySampleYieldsTwoAndTheLastIsHeld) {
  auto feed = tap(8000);
  std::vector<float> block = {0.0f, 0.5f, 1.0f};
  feed.push(block);
  ASSERT_EQ(feed.pending(), 6u);
  // Three samples and 797 more make 800, doubled to exactly one batch.
  feed.push(std::vector<float>(797, 0.0f));  // 1600 in all
  ASSERT_EQ(payloads.size(), 1u);
  const auto samples = decode_frame(payloads[0]);
  EXPECT_EQ(samples[0], 0);
  EXPECT_EQ(samples[1], 8191);   // halfway to 0.5: 0.25 × 32767, truncated
  EXPECT_EQ(samples[2], 16383);  // 0.5 × 32767
  EXPECT_EQ(samples[3], 24575);
  EXPECT_EQ(samples[4], 32767);
  EXPECT_EQ(samples[5], 32767);  // the block's last sample held
}

TEST_F(PcmTapTest, NothingWhilePausedIdleOrEmpty) {
  auto feed = tap(44100);
  // A block of 100 is no multiple of the 2.75625 step, so samples are left pending for the pushes
  // below to disturb.
  feed.push(std::vector<float>(100, 0.1f));
  const double position = feed.frac_pos();
  const std::size_t pending = feed.pending();
  paused->store(true);
  // 5000 samples would yield over 1800 outputs, more than a batch, so a push that slipped through
  // would show up in the payloads too.
  feed.push(std::vector<float>(5000, 0.1f));
  paused->store(false);
  active->store(false);
  feed.push(std::vector<float>(5000, 0.1f));
  active->store(true);
  feed.push({});
  EXPECT_EQ(feed.frac_pos(), position);
  EXPECT_EQ(feed.pending(), pending);
  EXPECT_TRUE(payloads.empty());
}

TEST_F(PcmTapTest, SendsEveryFullBatchAndKeepsTheRest) {
  auto feed = tap(16000);
  // 3300 = 2 * 1600 + 100, and at 16 kHz each input sample is one output.
  feed.push(std::vector<float>(3300, 0.25f));
  EXPECT_EQ(payloads.size(), 2u);
  EXPECT_EQ(feed.pending(), 100u);
  for (const auto& payload : payloads) {
    const auto text = nlohmann::json::parse(payload).at("b64").get<std::string>();
    // A batch is 3200 bytes: 1066 groups of three and two bytes over, so 1067 groups of four
    // characters, the last ending in a single "=".
    EXPECT_EQ(text.size(), 4268u);
    EXPECT_TRUE(text.ends_with("=") && !text.ends_with("=="));
    EXPECT_EQ(payload, "{\"b64\":\"" + text + "\"}");
  }
}

TEST_F(PcmTapTest, FullScaleBecomesPlusMinus32767) {
  auto feed = tap(16000);
  std::vector<float> block(1600, 1.0f);
  block[1] = -1.0f;
  feed.push(block);
  ASSERT_EQ(payloads.size(), 1u);
  const auto samples = decode_frame(payloads[0]);
  EXPECT_EQ(samples[0], 32767);
  EXPECT_EQ(samples[1], -32767);
}

// With a poster the pushing thread only hands the batches over: each event is built and sent
// when its task runs, in order, with the same payload as when sent at once.
TEST_F(PcmTapTest, WithAPosterTheEventsAreBuiltWhereTheTasksRun) {
  std::vector<float> block = indexed(3200);
  // A tap without a poster supplies the reference payloads. They are copied and cleared because
  // both taps write to the same list.
  tap(16000).push(block);
  const std::vector<std::string> sent_at_once = payloads;
  payloads.clear();
  std::vector<std::function<void()>> posted;
  PcmTap feed(
      [this](const std::string& name, const std::string& payload) {
        names.push_back(name);
        payloads.push_back(payload);
      },
      paused, active, 16000,
      [&](std::function<void()> task) { posted.push_back(std::move(task)); });
  feed.push(block);
  ASSERT_EQ(posted.size(), 2u);
  // Pushing has queued the two batches but sent nothing; the events appear when the tasks are run
  // below.
  EXPECT_TRUE(payloads.empty());
  for (const auto& task : posted) task();
  ASSERT_EQ(sent_at_once.size(), 2u);
  EXPECT_EQ(payloads, sent_at_once);
  // The second batch begins at input sample 1600, whose value is its index.
  EXPECT_EQ(decode_frame(payloads[1])[0], 1600);
}

TEST_F(PcmTapTest, SourceRateZeroSendsNothing) {
  // A step of 0 / 16000 would not advance through the input, so a push must return with nothing
  // produced.
  auto feed = tap(0);
  feed.push(std::vector<float>(100, 0.5f));
  EXPECT_EQ(feed.pending(), 0u);
}

}  // namespace
}  // namespace velka::recording
