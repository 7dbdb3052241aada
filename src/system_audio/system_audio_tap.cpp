#include "system_audio/system_audio_tap.h"

#include <fmt/format.h>

#include <condition_variable>
#include <mutex>
#include <system_error>

#include "base/thread_name.h"
#include "platform/pulse/pulse_loopback.h"
#include "system_audio/loopback_mono.h"

namespace velka::system_audio {

namespace {

using namespace std::chrono_literals;
using platform::LoopbackClient;
using platform::LoopbackPacket;
using platform::LoopbackSource;

// The capture thread waits for the next packet at most this long before it looks at the stop
// flag and the default device again, and pauses this long when none came.
constexpr auto kPacketWait = 100ms;
constexpr auto kPumpPause = 10ms;
constexpr auto kReopenPause = 250ms;
constexpr auto kRetryPause = 400ms;

// The capture thread's answer about its first open, waited for by start().
class StartSignal {
 public:
  void send(std::expected<void, std::string> result) {
    std::lock_guard lock(mutex_);
    if (!result_) result_ = std::move(result);
    ready_.notify_all();
  }
  // Called when the capture thread ends, answered or not.
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    ready_.notify_all();
  }
  // The answer, or nullopt on timeout or when the thread ended without one.
  std::optional<std::expected<void, std::string>> wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    ready_.wait_for(lock, timeout, [&] { return result_.has_value() || closed_; });
    return result_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::optional<std::expected<void, std::string>> result_;
  bool closed_ = false;
};

void set_status(base::Guarded<std::string>& status, std::string text) {
  if (auto line = status.lock()) **line = std::move(text);
}

std::string opened_status(const LoopbackSource& source, const LoopbackClient& client) {
  const auto& format = client.format();
  return fmt::format("{} loopback id={} rate={} ch={} bits={} float={}", source.backend_name(),
                     client.device_id(), format.sample_rate, format.channels,
                     format.bits_per_sample, format.is_float);
}

// Converts the packet straight into the buffer: the lock is held for a conversion of one packet,
// and the buffer's room, kept across take_samples(), spares an allocation per packet.
void append_packet(base::Guarded<LoopbackBuffer>& buffer, const LoopbackPacket& packet,
                   const platform::LoopbackFormat& format) {
  if (packet.silent || packet.bytes.empty() || packet.frames == 0) return;
  auto locked = buffer.lock();
  if (!locked) return;
  LoopbackBuffer& b = **locked;
  b.sample_rate = format.sample_rate;
  append_mono(packet.bytes, packet.frames, format, b.samples);
  if (b.samples.size() > kLoopbackCapacity) {
    b.samples.erase(
        b.samples.begin(),
        b.samples.begin() + static_cast<std::ptrdiff_t>(b.samples.size() - kLoopbackCapacity));
  }
}

class CaptureThread {
 public:
  CaptureThread(TapEnvironment environment, std::shared_ptr<StartSignal> signal,
                std::shared_ptr<base::Guarded<LoopbackBuffer>> buffer,
                std::shared_ptr<CaptureWake> wake,
                std::shared_ptr<base::Guarded<std::string>> status)
      : environment_(std::move(environment)),
        signal_(std::move(signal)),
        buffer_(std::move(buffer)),
        wake_(std::move(wake)),
        status_(std::move(status)) {}

  void run() {
    source_ = environment_.make_source();
    auto opened = open();
    if (!opened) {
      set_status(*status_, "open failed: " + opened.error());
      signal_->send(std::unexpected(opened.error()));
      return;
    }
    use(std::move(*opened));
    signal_->send({});
    last_device_check_ = clock().monotonic_now();
    bool reopening = false;
    while (!wake_->stop_requested()) {
      if (pushed_ && !reopening) {
        wake_->wait(environment_.device_check_pause);
        if (wake_->stop_requested()) break;
      }
      if (!check_device()) continue;
      if (auto reason = pump()) {
        reopening = !reopen(*reason);
        continue;
      }
      reopening = false;
      if (!pushed_ && !client_->wait_for_packet(kPacketWait)) clock().sleep_for(kPumpPause);
    }
  }

 private:
  const base::Clock& clock() const { return *environment_.clock; }

  std::expected<std::unique_ptr<LoopbackClient>, std::string> open() {
    auto client = source_->open_default();
    if (client) set_status(*status_, opened_status(*source_, **client));
    return client;
  }

  // Makes `client` the current one; its packets go straight into the buffer on the backend's
  // thread where it can hand them over, and it wakes this thread when there is a look to take.
  void use(std::unique_ptr<LoopbackClient> client) {
    client_ = std::move(client);
    pushed_ = client_->deliver_to(
        [buffer = buffer_, format = client_->format()](const LoopbackPacket& packet) {
          append_packet(*buffer, packet, format);
        },
        [wake = wake_] { wake->wake(); });
  }

  // Follows a change of the default device at most every two seconds where this thread pumps,
  // else at every look (when the client reports a possible change, or after the device-check
  // pause); false when the cycle should start over without pumping.
  bool check_device() {
    const auto now = clock().monotonic_now();
    if (!pushed_ &&
        std::chrono::duration_cast<std::chrono::seconds>(now - last_device_check_).count() <= 1) {
      return true;
    }
    last_device_check_ = now;
    const auto id = source_->default_device_id();
    if (!id || *id == client_->device_id()) return true;
    set_status(*status_, "render device changed; rebinding loopback");
    auto fresh = open();
    if (fresh) {
      use(std::move(*fresh));
      return true;
    }
    set_status(*status_, "rebind failed: " + fresh.error());
    clock().sleep_for(kRetryPause);
    return false;
  }

  // Drains every waiting packet; answers why the client must be reopened, if it must.
  std::optional<std::string> pump() {
    for (;;) {
      LoopbackPacket packet = client_->next_packet();
      switch (packet.kind) {
        case LoopbackPacket::Kind::kInvalidated:
          return "render device invalidated";
        case LoopbackPacket::Kind::kFailed:
        case LoopbackPacket::Kind::kEmpty:
          return std::nullopt;
        case LoopbackPacket::Kind::kData:
          break;
      }
      append_packet(*buffer_, packet, client_->format());
      if (auto released = client_->release_packet(); !released) return released.error();
    }
  }

  // False when the old client was kept: the next cycle tries again without waiting.
  bool reopen(const std::string& reason) {
    set_status(*status_, fmt::format("pump: {}; reopening", reason));
    clock().sleep_for(kReopenPause);
    auto fresh = open();
    if (fresh) {
      use(std::move(*fresh));
      return true;
    }
    set_status(*status_, "reopen failed: " + fresh.error());
    clock().sleep_for(kRetryPause);
    return false;
  }

  TapEnvironment environment_;
  std::shared_ptr<StartSignal> signal_;
  std::shared_ptr<base::Guarded<LoopbackBuffer>> buffer_;
  std::shared_ptr<CaptureWake> wake_;
  std::shared_ptr<base::Guarded<std::string>> status_;
  std::unique_ptr<LoopbackSource> source_;
  std::unique_ptr<LoopbackClient> client_;
  bool pushed_ = false;  // client_ hands its packets over on the backend's thread
  std::chrono::steady_clock::time_point last_device_check_;
};

}  // namespace

void CaptureWake::request_stop() {
  std::lock_guard lock(mutex_);
  stop_.store(true);
  changed_.notify_all();
}

void CaptureWake::clear_stop() { stop_.store(false); }

void CaptureWake::wake() {
  std::lock_guard lock(mutex_);
  woken_ = true;
  changed_.notify_all();
}

void CaptureWake::wait(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return woken_ || stop_.load(); });
  woken_ = false;
}

TapEnvironment default_tap_environment() {
  return TapEnvironment{platform::pulse::make_loopback_source, base::real_clock()};
}

std::unique_ptr<SystemAudioTap> SystemAudioTap::create(TapEnvironment environment) {
  if (!environment.make_source) return nullptr;
  return std::unique_ptr<SystemAudioTap>(new SystemAudioTap(std::move(environment)));
}

SystemAudioTap::SystemAudioTap(TapEnvironment environment)
    : environment_(std::move(environment)),
      buffer_(std::make_shared<base::Guarded<LoopbackBuffer>>()),
      wake_(std::make_shared<CaptureWake>()),
      status_(std::make_shared<base::Guarded<std::string>>()) {
  if (auto buffer = buffer_->lock()) (*buffer)->samples.reserve(kLoopbackCapacity);
}

SystemAudioTap::~SystemAudioTap() { stop(); }

std::expected<void, std::string> SystemAudioTap::start() {
  if (started_) return {};
  wake_->clear_stop();
  auto signal = std::make_shared<StartSignal>();
  std::thread thread;
  try {
    thread = std::thread(
        [capture = CaptureThread(environment_, signal, buffer_, wake_, status_), signal]() mutable {
          base::set_current_thread_name("velka-loopback");
          capture.run();
          signal->close();
        });
  } catch (const std::system_error& error) {
    return std::unexpected(fmt::format("Failed to start system-audio thread: {}", error.what()));
  }
  if (thread_ && thread_->joinable()) thread_->detach();
  thread_ = std::move(thread);

  const auto answer = signal->wait(environment_.start_timeout);
  if (answer && *answer) {
    started_ = true;
    return {};
  }
  if (!answer) wake_->request_stop();
  thread_->join();
  thread_.reset();
  if (answer) return std::unexpected(answer->error());
  return std::unexpected(
      "PulseAudio loopback did not start in time. Check that the PulseAudio or PipeWire sound "
      "server is running.");
}

std::pair<std::vector<float>, std::uint32_t> SystemAudioTap::take_samples() {
  std::vector<float> samples;
  const std::uint32_t rate = take_samples(samples);
  return {std::move(samples), rate};
}

std::uint32_t SystemAudioTap::take_samples(std::vector<float>& into) {
  into.clear();
  auto buffer = buffer_->lock();
  if (!buffer) return 0;
  std::swap(into, (*buffer)->samples);
  return (*buffer)->sample_rate;
}

std::string SystemAudioTap::status() {
  auto line = status_->lock();
  return line ? **line : std::string();
}

void SystemAudioTap::stop() {
  if (!thread_ && !started_) return;
  wake_->request_stop();
  if (thread_) {
    if (thread_->joinable()) thread_->join();
    thread_.reset();
  }
  started_ = false;
  if (auto buffer = buffer_->lock()) (*buffer)->samples.clear();
}

}  // namespace velka::system_audio
