#include "velka_standin/sink_monitor.h"

#include <cmath>
#include <cstring>

#include "platform/pulse/pulse_loopback.h"

namespace velka::test {

using namespace std::chrono_literals;

namespace {

// How far back the monitor keeps what it heard.
constexpr auto kKept = 10s;

}  // namespace

std::expected<std::unique_ptr<SinkMonitor>, std::string> SinkMonitor::start() {
  auto source = platform::pulse::make_loopback_source();
  auto client = source->open_default();
  if (!client) return std::unexpected("sink monitor: " + client.error());
  if (!(*client)->format().is_float) return std::unexpected("sink monitor: not float samples");
  return std::unique_ptr<SinkMonitor>(new SinkMonitor(std::move(source), std::move(*client)));
}

SinkMonitor::SinkMonitor(std::unique_ptr<platform::LoopbackSource> source,
                         std::unique_ptr<platform::LoopbackClient> client)
    : source_(std::move(source)), client_(std::move(client)), reader_([this] { read(); }) {}

SinkMonitor::~SinkMonitor() {
  stop_ = true;
  reader_.join();
}

void SinkMonitor::read() {
  while (!stop_) {
    if (!client_->wait_for_packet(50ms)) continue;
    const auto packet = client_->next_packet();
    using Kind = platform::LoopbackPacket::Kind;
    if (packet.kind == Kind::kInvalidated || packet.kind == Kind::kFailed) {
      std::lock_guard lock(mutex_);
      error_ = packet.kind == Kind::kFailed ? packet.error : "the sink went away";
      return;
    }
    if (packet.kind != Kind::kData) continue;
    keep(packet);
    (void)client_->release_packet();
  }
}

void SinkMonitor::keep(const platform::LoopbackPacket& packet) {
  Packet heard{.arrived = std::chrono::steady_clock::now(),
               .samples = packet.frames * client_->format().channels};
  if (!packet.silent) {
    for (std::size_t at = 0; at + sizeof(float) <= packet.bytes.size(); at += sizeof(float)) {
      float sample = 0;
      std::memcpy(&sample, packet.bytes.data() + at, sizeof sample);
      heard.sum_of_squares += static_cast<double>(sample) * sample;
    }
  }
  std::lock_guard lock(mutex_);
  packets_.push_back(heard);
  while (!packets_.empty() && heard.arrived - packets_.front().arrived > kKept) {
    packets_.pop_front();
  }
}

double SinkMonitor::loudness(std::chrono::milliseconds span) const {
  const auto since = std::chrono::steady_clock::now() - span;
  double sum_of_squares = 0;
  std::size_t samples = 0;
  std::lock_guard lock(mutex_);
  for (auto packet = packets_.rbegin(); packet != packets_.rend() && packet->arrived >= since;
       ++packet) {
    sum_of_squares += packet->sum_of_squares;
    samples += packet->samples;
  }
  return samples == 0 ? 0 : std::sqrt(sum_of_squares / static_cast<double>(samples)) * 32768;
}

std::string SinkMonitor::error() const {
  std::lock_guard lock(mutex_);
  return error_;
}

}  // namespace velka::test
