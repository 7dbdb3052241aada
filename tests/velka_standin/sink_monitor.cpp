/*
 * Records a sink's monitor and turns the samples into timed blocks of loudness and tone. The
 * stream's read callback cuts samples into fixed blocks and, after each read, adds one estimate of
 * when frame 0 played. Block times are worked out only when a caller asks, from the middle
 * estimate. The callback runs under the connection's lock and takes mutex_ inside it; callers
 * asking for results take mutex_ alone.
 */
#include "velka_standin/sink_monitor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/pulse/pulse_record_stream.h"

namespace velka::test {

using namespace std::chrono_literals;
namespace pulse = platform::pulse;

namespace {

constexpr std::uint32_t kRate = 48000;
// 20 ms: six waves of the lowest tone the tests play, and a tenth of the 250 ms a player may be
// off.
constexpr std::size_t kBlockFrames = 960;

std::chrono::system_clock::duration frames_duration(std::uint64_t frames) {
  return std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::duration<double>(static_cast<double>(frames) / kRate));
}

}  // namespace

std::optional<double> tone_frequency(const std::vector<float>& samples, double rate) {
  std::vector<double> crossings;
  for (std::size_t at = 1; at < samples.size(); ++at) {
    const double before = samples[at - 1];
    const double after = samples[at];
    // A sample of exactly zero counts once: it ends this pair as "after" but cannot open the next
    // one as "before".
    if (before < 0 && after >= 0) {
      // The crossing is placed between the two samples by a straight line, since whole sample
      // positions would be coarse for high tones. With -0.25 followed by 0.75 it lies 0.25 of a
      // sample after the first.
      crossings.push_back(static_cast<double>(at - 1) + before / (before - after));
    }
  }
  if (crossings.size() < 3) return std::nullopt;
  double shortest = crossings[1] - crossings[0];
  double longest = shortest;
  for (std::size_t at = 2; at < crossings.size(); ++at) {
    shortest = std::min(shortest, crossings[at] - crossings[at - 1]);
    longest = std::max(longest, crossings[at] - crossings[at - 1]);
  }
  // Periods of 48 and 52 samples still pass as one tone, 48 and 53 do not.
  if (longest > shortest * 1.1) return std::nullopt;
  // Averaging over all periods evens out the error of single crossings: four crossings from 10 to
  // 154 at 48000 Hz give 3 * 48000 / 144 = 1000 Hz.
  return static_cast<double>(crossings.size() - 1) * rate / (crossings.back() - crossings.front());
}

std::expected<std::unique_ptr<SinkMonitor>, std::string> SinkMonitor::start(
    const std::string& sink) {
  auto connection = pulse::Connection::open("velka-test-sink-monitor");
  if (!connection) return std::unexpected("sink monitor: " + connection.error());
  std::unique_ptr<SinkMonitor> monitor(new SinkMonitor(std::move(*connection)));
  // Held until the callback is set, so the connection's thread cannot run it on a half-built
  // monitor. Being declared after the monitor, the lock is released before a failed start destroys
  // the monitor and its connection.
  pulse::Connection::Lock lock(*monitor->connection_);
  // The timing flags keep latency data coming, which placing the frames depends on; DONT_MOVE ties
  // the stream to this one monitor.
  pulse::RecordStreamRequest request{
      .device = sink + ".monitor",
      .spec = {.format = PA_SAMPLE_FLOAT32NE, .rate = kRate, .channels = 1},
      .stream_name = "sink monitor",
      .flags = static_cast<pa_stream_flags_t>(PA_STREAM_DONT_MOVE | PA_STREAM_INTERPOLATE_TIMING |
                                              PA_STREAM_AUTO_TIMING_UPDATE),
      .fragment = std::chrono::milliseconds(kBlockFrames * 1000 / kRate)};
  auto stream = pulse::open_record_stream(*monitor->connection_, request);
  if (!stream) return std::unexpected("sink monitor on " + request.device + ": " + stream.error());
  monitor->stream_ = *stream;
  // The callback keeps this raw pointer, which stays valid when the unique_ptr is handed to the
  // caller because the object itself does not move.
  pa_stream_set_read_callback(monitor->stream_, on_readable, monitor.get());
  return monitor;
}

SinkMonitor::~SinkMonitor() {
  // Keeps the read callback out while the stream closes; the lock ends with this body, before
  // connection_ is destroyed.
  pulse::Connection::Lock lock(*connection_);
  pulse::close_record_stream(stream_);
}

// On the connection's thread with its lock held.
void SinkMonitor::on_readable(pa_stream* stream, std::size_t, void* userdata) {
  auto* self = static_cast<SinkMonitor*>(userdata);
  const bool drained = pulse::drain_readable(
      stream, [self](const void* data, std::size_t bytes) { self->take(data, bytes); });
  // Taken only after draining, because take() locks the same non-recursive mutex for every piece.
  std::lock_guard lock(self->mutex_);
  if (!drained) {
    self->error_ = "reading the monitor failed";
    return;
  }
  self->place_frames();
}

void SinkMonitor::take(const void* data, std::size_t bytes) {
  const std::size_t count = bytes / sizeof(float);
  std::lock_guard lock(mutex_);
  const std::size_t had = pending_.size();
  // A hole is silence.
  pending_.resize(had + count, 0.0F);
  if (data != nullptr) std::memcpy(pending_.data() + had, data, count * sizeof(float));
  // A read need not match the block size: with 1000 frames pending, one block of 960 is cut and 40
  // wait for the next read.
  while (pending_.size() >= kBlockFrames) {
    const std::vector<float> block(pending_.begin(), pending_.begin() + kBlockFrames);
    pending_.erase(pending_.begin(), pending_.begin() + kBlockFrames);
    double sum_of_squares = 0;
    for (const float sample : block) sum_of_squares += static_cast<double>(sample) * sample;
    blocks_.push_back({.first_frame = frames_,
                       .rms = std::sqrt(sum_of_squares / kBlockFrames),
                       .frequency = tone_frequency(block, kRate)});
    frames_ += kBlockFrames;
  }
}

// With mutex_ held, after a read: the server's latency tells when the first frame not yet read
// (the one after everything taken) plays: a monitor's is negative, the time its sink takes to play
// what it mixed.
void SinkMonitor::place_frames() {
  pa_usec_t latency = 0;
  int negative = 0;
  // Until the server's timing is known there is no latency, and this read adds no estimate.
  if (pa_stream_get_latency(stream_, &latency, &negative) != 0) return;
  const auto now = std::chrono::system_clock::now();
  const auto ago = std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::microseconds(latency));
  const auto next_played = negative != 0 ? now + ago : now - ago;
  // Everything taken, cut into blocks or still pending, lies between frame 0 and the next frame.
  // With 48000 frames taken and a latency of -30 ms, frame 0 played 970 ms ago.
  first_frame_played_.push_back(next_played - frames_duration(frames_ + pending_.size()));
}

std::vector<HeardBlock> SinkMonitor::heard() const {
  std::lock_guard lock(mutex_);
  std::vector<HeardBlock> heard;
  if (first_frame_played_.empty()) return heard;
  // The reads' middle estimate: the first ones, before the stream's latency settles, are far off.
  auto estimates = first_frame_played_;
  // nth_element reorders its range, hence the copy. As estimates are added the middle can shift,
  // so the same block may get slightly different times in a later call.
  const auto middle = estimates.begin() + static_cast<std::ptrdiff_t>(estimates.size() / 2);
  std::nth_element(estimates.begin(), middle, estimates.end());
  for (const auto& block : blocks_) {
    const auto start = *middle + frames_duration(block.first_frame);
    heard.push_back({.start = start,
                     .end = start + frames_duration(kBlockFrames),
                     .rms = block.rms,
                     .frequency = block.frequency});
  }
  return heard;
}

std::string SinkMonitor::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

}  // namespace velka::test
