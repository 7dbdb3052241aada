// What the default PulseAudio sink plays, heard through the application's own loopback capture of
// its monitor on a thread of its own: the loudness of the last stretch, for tests that check a
// page's player against the sound it makes.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/loopback_source.h"

namespace velka::test {

class SinkMonitor {
 public:
  // Opens the capture of the default sink's monitor and starts reading it.
  static std::expected<std::unique_ptr<SinkMonitor>, std::string> start();
  ~SinkMonitor();
  SinkMonitor(const SinkMonitor&) = delete;
  SinkMonitor& operator=(const SinkMonitor&) = delete;

  // The RMS, in 16-bit sample units, of what the sink played over the last `span`; 0 when it
  // played nothing (or silence).
  double loudness(std::chrono::milliseconds span) const;
  // Why the capture stopped, or empty while it runs.
  std::string error() const;

 private:
  struct Packet {
    std::chrono::steady_clock::time_point arrived;
    double sum_of_squares = 0;
    std::size_t samples = 0;
  };

  SinkMonitor(std::unique_ptr<platform::LoopbackSource> source,
              std::unique_ptr<platform::LoopbackClient> client);
  void read();
  void keep(const platform::LoopbackPacket& packet);

  std::unique_ptr<platform::LoopbackSource> source_;
  std::unique_ptr<platform::LoopbackClient> client_;
  mutable std::mutex mutex_;
  std::deque<Packet> packets_;
  std::string error_;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

}  // namespace velka::test
