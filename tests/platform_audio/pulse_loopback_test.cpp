/*
 * Captures what a sink plays on a running PulseAudio server and checks the format, the packets and
 * the news of a lost or changed sink. A client can be used in two ways: the caller polls
 * next_packet and releases each data packet, or deliver_to hands the packets to a callback and
 * next_packet stays empty. The tests load and unload null sinks and move the default sink through
 * pactl, so they change state shared by the whole server and must not run beside each other on one
 * server.
 */
#include "platform/pulse/pulse_loopback.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "platform/pulse/pulse_audio_input.h"
#include "recording/test_support.h"
#include "support/pulse_test_support.h"

namespace velka::platform::pulse {
namespace {

using namespace std::chrono_literals;
using velka::testing::run_program;

class PulseLoopbackTest : public ::testing::Test {
 protected:
  // Several tests make another sink the default. This runs after a failed assertion too, so the
  // next test finds "spk" as the default again.
  void TearDown() override { run_program({"pactl", "set-default-sink", "spk"}); }

  recording::testing::TempDir dir;
};

// The clients of the server's record streams, from "pactl list source-outputs short".
std::multiset<std::string> record_stream_clients() {
  std::multiset<std::string> clients;
  std::istringstream lines(run_program({"pactl", "list", "source-outputs", "short"}).value_or(""));
  // Takes the first three columns; the getline in the body drops the rest of the line so that the
  // next round starts at an index again.
  for (std::string index, source, client, rest; lines >> index >> source >> client;) {
    std::getline(lines, rest);
    clients.insert(client);
  }
  return clients;
}

// One thread of the sound server connection serves both capture streams of a take.
TEST_F(PulseLoopbackTest, SharesItsServerConnectionWithTheMicrophone) {
  auto device = make_audio_input()->default_input_device();
  ASSERT_NE(device, nullptr);
  const auto config = device->default_config();
  ASSERT_TRUE(config);
  auto microphone = device->build_stream(
      *config, [](const InputSamples&) {}, nullptr);
  ASSERT_TRUE(microphone) << microphone.error();
  auto loopback = make_loopback_source()->open_default();
  ASSERT_TRUE(loopback) << loopback.error();
  // Both streams must still be open at this point, as the server lists only live ones.
  const auto clients = record_stream_clients();
  // Also guards the next line, which reads the first element.
  ASSERT_EQ(clients.size(), 2u);
  // Two entries for the first client out of two means that both streams belong to it.
  EXPECT_EQ(clients.count(*clients.begin()), 2u);
}

TEST_F(PulseLoopbackTest, OpensTheMonitorOfTheDefaultSink) {
  auto source = make_loopback_source();
  EXPECT_EQ(source->backend_name(), "pulse");
  const auto id = source->default_device_id();
  ASSERT_TRUE(id) << id.error();
  EXPECT_EQ(*id, "spk");
  auto client = source->open_default();
  ASSERT_TRUE(client) << client.error();
  EXPECT_EQ((*client)->device_id(), "spk");
  const LoopbackFormat& format = (*client)->format();
  EXPECT_EQ(format.sample_rate, 48000u);
  EXPECT_EQ(format.channels, 2);
  // 2 channels of 4 bytes each.
  EXPECT_EQ(format.block_align, 8);
  EXPECT_EQ(format.bits_per_sample, 32);
  EXPECT_TRUE(format.is_float);

  const auto tone = velka::testing::make_tone(dir.path(), 1000, 3.0);
  velka::testing::Player player(tone, "spk");
  std::size_t frames = 0;
  float peak = 0.0f;
  const auto deadline = std::chrono::steady_clock::now() + 1500ms;
  while (std::chrono::steady_clock::now() < deadline) {
    const LoopbackPacket packet = (*client)->next_packet();
    // Fatal, since a lost client would bring no more data before the deadline.
    ASSERT_NE(packet.kind, LoopbackPacket::Kind::kInvalidated);
    if (packet.kind == LoopbackPacket::Kind::kData) {
      frames += packet.frames;
      for (std::size_t i = 0; i + 4 <= packet.bytes.size(); i += 4) {
        float value;
        // The packet is plain bytes; copying four of them reads a float without relying on their
        // alignment.
        std::memcpy(&value, packet.bytes.data() + i, 4);
        peak = std::max(peak, std::fabs(value));
      }
      // Comes after the last use of packet.bytes, and each data packet is released before the next
      // one is asked for.
      ASSERT_TRUE((*client)->release_packet());
    } else {
      std::this_thread::sleep_for(10ms);
    }
  }
  // 1.5 s at 48000 Hz is 72000 frames, so one second's worth leaves room for a slow start. The
  // peak below shows that the frames carry the tone and not silence.
  EXPECT_GT(frames, 48000u);
  EXPECT_GT(peak, 0.3f);
}

TEST_F(PulseLoopbackTest, ClientIsInvalidatedWhenItsSinkGoes) {
  // pactl prints the index of the new module, which is needed to unload it later.
  const auto module = run_program({"pactl", "load-module", "module-null-sink", "sink_name=gone"});
  ASSERT_TRUE(module);
  // Must come before open_default, which takes whatever sink is the default at that moment.
  ASSERT_TRUE(run_program({"pactl", "set-default-sink", "gone"}));
  auto source = make_loopback_source();
  auto client = source->open_default();
  ASSERT_TRUE(client) << client.error();
  EXPECT_EQ((*client)->device_id(), "gone");
  // Cuts the newline off the printed index. Unloading the module removes the sink under the open
  // client.
  ASSERT_TRUE(run_program({"pactl", "unload-module", module->substr(0, module->find('\n'))}));
  LoopbackPacket::Kind kind = LoopbackPacket::Kind::kEmpty;
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  // The loss may take a moment to arrive, so the loop polls for up to 2 s and ends early once it
  // is seen.
  while (kind != LoopbackPacket::Kind::kInvalidated &&
         std::chrono::steady_clock::now() < deadline) {
    const LoopbackPacket packet = (*client)->next_packet();
    kind = packet.kind;
    // Data captured before the sink went may still be waiting and has to be released to get past
    // it.
    if (kind == LoopbackPacket::Kind::kData) (void)(*client)->release_packet();
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(kind, LoopbackPacket::Kind::kInvalidated);
}

// Once asked, the client hands the tone over as it plays, on the connection's thread: the packets
// waiting when asked come at once, all the later ones without the caller taking them.
TEST_F(PulseLoopbackTest, HandsPacketsOverOnItsOwnThreadOnceAsked) {
  auto client = make_loopback_source()->open_default();
  ASSERT_TRUE(client) << client.error();
  struct Seen {
    std::mutex mutex;
    std::size_t frames_on_its_thread = 0;
    float peak = 0.0f;
  } seen;
  const auto caller = std::this_thread::get_id();
  const auto tone = velka::testing::make_tone(dir.path(), 1000, 3.0);
  velka::testing::Player player(tone, "spk");
  ASSERT_TRUE((*client)->deliver_to(
      [&](const LoopbackPacket& packet) {
        std::lock_guard lock(seen.mutex);
        EXPECT_EQ(packet.kind, LoopbackPacket::Kind::kData);
        // Packets handed over during the deliver_to call itself run on the caller's thread and are
        // left out. Only later ones prove that the client delivers unasked.
        if (std::this_thread::get_id() != caller) seen.frames_on_its_thread += packet.frames;
        for (std::size_t i = 0; i + 4 <= packet.bytes.size(); i += 4) {
          float value;
          std::memcpy(&value, packet.bytes.data() + i, 4);
          seen.peak = std::max(seen.peak, std::fabs(value));
        }
      },
      [] { ADD_FAILURE() << "the client was lost"; }));
  const auto deadline = std::chrono::steady_clock::now() + 3s;
  for (;;) {
    // From now on packets go to the callback, so polling must find nothing although the tone is
    // playing.
    EXPECT_EQ((*client)->next_packet().kind, LoopbackPacket::Kind::kEmpty);
    std::this_thread::sleep_for(10ms);
    // Taken after the sleep, so the callback is not held up for 10 ms. It is released at the end
    // of each round and on break, which lets the lock after the loop succeed.
    std::lock_guard lock(seen.mutex);
    if (seen.frames_on_its_thread > 48000 || std::chrono::steady_clock::now() > deadline) break;
  }
  std::lock_guard lock(seen.mutex);
  EXPECT_GT(seen.frames_on_its_thread, 48000u);
  EXPECT_GT(seen.peak, 0.3f);
}

// The owner looks at the default device only when told, so a new default sink must tell it.
TEST_F(PulseLoopbackTest, TellsItsOwnerWhenTheDefaultSinkChanges) {
  // The sink exists before the client opens but is not yet the default, so the client starts on
  // the old default and only the later switch is the change.
  const auto module = run_program({"pactl", "load-module", "module-null-sink", "sink_name=next"});
  ASSERT_TRUE(module);
  auto client = make_loopback_source()->open_default();
  ASSERT_TRUE(client) << client.error();
  std::promise<void> changed;
  // A promise can be set only once and a second set_value throws, so repeated notices are reduced
  // to the first.
  std::once_flag told;
  ASSERT_TRUE((*client)->deliver_to([](const LoopbackPacket&) {},
                                    [&] { std::call_once(told, [&] { changed.set_value(); }); }));
  ASSERT_TRUE(run_program({"pactl", "set-default-sink", "next"}));
  EXPECT_EQ(changed.get_future().wait_for(5s), std::future_status::ready);
  // Ends the client before the default sink moves again, so the clean-up steps do not reach its
  // callback.
  client->reset();
  // Moves the default away from "next" before that sink is removed.
  run_program({"pactl", "set-default-sink", "spk"});
  ASSERT_TRUE(run_program({"pactl", "unload-module", module->substr(0, module->find('\n'))}));
}

TEST_F(PulseLoopbackTest, TellsItsOwnerWhenItsSinkGoes) {
  const auto module = run_program({"pactl", "load-module", "module-null-sink", "sink_name=gone"});
  ASSERT_TRUE(module);
  ASSERT_TRUE(run_program({"pactl", "set-default-sink", "gone"}));
  auto client = make_loopback_source()->open_default();
  ASSERT_TRUE(client) << client.error();
  std::promise<void> lost;
  std::once_flag told;
  ASSERT_TRUE((*client)->deliver_to([](const LoopbackPacket&) {},
                                    [&] { std::call_once(told, [&] { lost.set_value(); }); }));
  ASSERT_TRUE(run_program({"pactl", "unload-module", module->substr(0, module->find('\n'))}));
  // The notice comes from another thread, so the test waits for it before looking at the client's
  // state.
  ASSERT_EQ(lost.get_future().wait_for(5s), std::future_status::ready);
  // The loss is also visible to a caller that polls, even after deliver_to.
  EXPECT_EQ((*client)->next_packet().kind, LoopbackPacket::Kind::kInvalidated);
}

}  // namespace
}  // namespace velka::platform::pulse
