// What a PulseAudio sink plays, heard through its monitor on the connection's own thread: the
// loudness and the frequency of a single tone in every 20 ms block, each block placed on the wall
// clock at the moment the sink played it, for tests that hold a page's player against its sound.
#pragma once

#include <pulse/stream.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/pulse/pulse_connection.h"

namespace velka::test {

// One block of what the sink played.
struct HeardBlock {
  std::chrono::system_clock::time_point start;
  std::chrono::system_clock::time_point end;
  double rms = 0;  // of samples in [-1, 1]
  // The tone's frequency in Hz when the block holds one steady tone.
  std::optional<double> frequency;
};

// The frequency of the single tone in `samples` (mono at `rate`), from the times its wave crosses
// zero upwards; none when there are fewer than three crossings or their periods differ by more
// than a tenth, as they do in silence, noise or a change of tone.
std::optional<double> tone_frequency(const std::vector<float>& samples, double rate);

class SinkMonitor {
 public:
  // Starts hearing `sink`'s monitor.
  static std::expected<std::unique_ptr<SinkMonitor>, std::string> start(const std::string& sink);
  ~SinkMonitor();
  SinkMonitor(const SinkMonitor&) = delete;
  SinkMonitor& operator=(const SinkMonitor&) = delete;

  // Everything heard so far, oldest first.
  std::vector<HeardBlock> heard() const;
  // Why hearing stopped, or empty while it goes on.
  std::string error() const;

 private:
  struct Block {
    std::uint64_t first_frame = 0;
    double rms = 0;
    std::optional<double> frequency;
  };

  explicit SinkMonitor(std::unique_ptr<platform::pulse::Connection> connection)
      : connection_(std::move(connection)) {}
  static void on_readable(pa_stream* stream, std::size_t, void* userdata);
  void take(const void* data, std::size_t bytes);
  void place_frames();

  std::unique_ptr<platform::pulse::Connection> connection_;
  pa_stream* stream_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<float> pending_;
  std::vector<Block> blocks_;
  std::uint64_t frames_ = 0;
  // When frame 0 played, as each read and the server's latency at that read tell.
  std::vector<std::chrono::system_clock::time_point> first_frame_played_;
  std::string error_;
};

}  // namespace velka::test
