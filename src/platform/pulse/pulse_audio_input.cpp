/*
 * Opens the default source as a device and records from it through a stream whose samples reach
 * the caller's callbacks. A device is looked up first, then asked for its config, then asked to
 * build a stream; that stream starts corked, so nothing flows until play(). Devices and streams
 * hold the shared capture connection by reference count, and the last one to go closes it. Data
 * and state callbacks run on the connection's thread with its lock held, while the public calls
 * take that lock themselves.
 */
#include "platform/pulse/pulse_audio_input.h"

#include <pulse/error.h>
#include <pulse/stream.h>

#include <utility>

#include "base/try.h"
#include "platform/pulse/pulse_connection.h"
#include "platform/pulse/pulse_queries.h"
#include "platform/pulse/pulse_record_stream.h"

namespace velka::platform::pulse {

namespace {

// Upper bound on the wait in play(); when it passes without a buffer, play() still reports
// success.
constexpr std::chrono::milliseconds kFirstBufferWait{3000};

// The server converts any source format, so whatever is not 16-bit integer is read as f32.
SampleFormat format_of(pa_sample_format_t format) {
  // Byte order is dropped here: a big-endian 16-bit source gives kI16, which pulse_format()
  // requests as S16LE, so the server swaps the bytes. A 24-bit source is read as f32.
  return format == PA_SAMPLE_S16LE || format == PA_SAMPLE_S16BE ? SampleFormat::kI16
                                                                : SampleFormat::kF32;
}

std::expected<pa_sample_format_t, std::string> pulse_format(SampleFormat format) {
  switch (format) {
    case SampleFormat::kF32:
      return PA_SAMPLE_FLOAT32LE;
    case SampleFormat::kI16:
      return PA_SAMPLE_S16LE;
    default:
      break;
  }
  return std::unexpected("sample format " + std::string(sample_format_name(format)) +
                         " is not offered by the sound server");
}

// The libpulse callbacks hold a raw pointer to this object, so it must stay at one address until
// its stream is closed.
class PulseInputStream final : public InputStream {
 public:
  PulseInputStream(std::shared_ptr<Connection> connection, SampleFormat format,
                   DataCallback on_data, ErrorCallback on_error)
      : connection_(std::move(connection)),
        format_(format),
        on_data_(std::move(on_data)),
        on_error_(std::move(on_error)) {}

  // A null stream_ means connect() never succeeded, so there is nothing to close. The lock keeps
  // callbacks out during the close. It is released at the end of this body, before connection_ is
  // destroyed, because dropping the last reference stops the loop's thread, which must not happen
  // with the lock held.
  ~PulseInputStream() override {
    if (stream_ == nullptr) return;
    Connection::Lock lock(*connection_);
    close_record_stream(stream_);
  }

  // With the lock held.
  std::expected<void, std::string> connect(const RecordStreamRequest& request) {
    stream_ = VELKA_TRY(open_record_stream(*connection_, request));
    // As the caller holds the lock, the loop's thread cannot dispatch an event between the opening
    // of the stream and the setting of these callbacks.
    pa_stream_set_read_callback(stream_, on_readable, this);
    pa_stream_set_state_callback(stream_, on_state, this);
    return {};
  }

  // Answers once the first buffer has been delivered (or after a bound), so that a take's clock
  // starts when its audio does: a monitor of an idle sink can take seconds to deliver.
  std::expected<void, std::string> play() override {
    // cork() takes and releases the lock itself before it is taken again for the wait. delivered_
    // is not reset by pause(), so a later play() returns as soon as the stream is uncorked.
    if (auto uncorked = cork(false); !uncorked) return uncorked;
    Connection::Lock lock(*connection_);
    wait_until(
        *connection_, [this] { return delivered_; }, kFirstBufferWait);
    return {};
  }
  std::expected<void, std::string> pause() override { return cork(true); }

 private:
  std::expected<void, std::string> cork(bool corked) {
    Connection::Lock lock(*connection_);
    if (!connection_->wait_for(pa_stream_cork(
            stream_, corked ? 1 : 0,
            [](pa_stream*, int, void* userdata) {
              // wait_for() sleeps until it is signalled, so without this the finished operation
              // would go unnoticed.
              Connection::signal(static_cast<pa_threaded_mainloop*>(userdata));
            },
            connection_->mainloop()))) {
      return std::unexpected(connection_->last_error());
    }
    return {};
  }

  // Runs on the connection's thread with its lock held.
  static void on_readable(pa_stream* stream, std::size_t, void* userdata) {
    auto* self = static_cast<PulseInputStream*>(userdata);
    drain_readable(stream, [self](const void* data, std::size_t bytes) {
      // Null data marks a hole in the recording: it is not passed on, but still ends the wait in
      // play(). The flag is set after deliver(), so play() wakes only once the callback has had
      // the first buffer.
      if (data != nullptr) self->deliver(data, bytes);
      if (!self->delivered_) {
        self->delivered_ = true;
        Connection::signal(self->connection_->mainloop());
      }
    });
  }

  // The span counts single samples across all channels, not frames: 4800 bytes of f32 are 1200
  // samples, or 600 stereo frames. format_ must match the format requested from the server, as it
  // alone decides how the bytes are read.
  void deliver(const void* data, std::size_t bytes) const {
    if (format_ == SampleFormat::kI16) {
      on_data_(std::span(static_cast<const std::int16_t*>(data), bytes / sizeof(std::int16_t)));
    } else {
      on_data_(std::span(static_cast<const float*>(data), bytes / sizeof(float)));
    }
  }

  static void on_state(pa_stream* stream, void* userdata) {
    auto* self = static_cast<PulseInputStream*>(userdata);
    // Signalled on each state change, so that a thread waiting on the stream looks at its state
    // again. Only a failure reaches on_error_, which may be empty; an ordinary termination is not
    // reported.
    Connection::signal(self->connection_->mainloop());
    if (pa_stream_get_state(stream) == PA_STREAM_FAILED && self->on_error_) {
      self->on_error_(self->connection_->last_error());
    }
  }

  std::shared_ptr<Connection> connection_;
  SampleFormat format_;
  DataCallback on_data_;
  ErrorCallback on_error_;
  pa_stream* stream_ = nullptr;
  bool delivered_ = false;  // guarded by the connection's lock
};

class PulseInputDevice final : public InputDevice {
 public:
  PulseInputDevice(std::shared_ptr<Connection> connection, std::string source)
      : connection_(std::move(connection)), source_(std::move(source)) {}

  std::expected<InputConfig, std::string> default_config() override {
    const DeviceFacts facts = VELKA_TRY(source_facts(*connection_, source_));
    return InputConfig{facts.spec.rate, facts.spec.channels, format_of(facts.spec.format)};
  }

  std::expected<std::unique_ptr<InputStream>, std::string> build_stream(
      const InputConfig& config, DataCallback on_data, ErrorCallback on_error) override {
    RecordStreamRequest request;
    request.device = source_;
    request.spec.format = VELKA_TRY(pulse_format(config.format));
    request.spec.rate = config.sample_rate;
    request.spec.channels = static_cast<std::uint8_t>(config.channels);
    request.stream_name = "velka microphone";
    request.flags = PA_STREAM_START_CORKED;
    // Stops a zero rate or channel count, among others, before a stream is made.
    if (!pa_sample_spec_valid(&request.spec)) {
      return std::unexpected("invalid stream configuration");
    }
    auto stream = std::make_unique<PulseInputStream>(connection_, config.format, std::move(on_data),
                                                     std::move(on_error));
    // Declared after the stream, so an early return releases the lock before the stream is
    // destroyed.
    Connection::Lock lock(*connection_);
    if (auto connected = stream->connect(request); !connected) {
      return std::unexpected(connected.error());
    }
    return stream;
  }

 private:
  std::shared_ptr<Connection> connection_;
  std::string source_;
};

class PulseAudioInput final : public AudioInput {
 public:
  std::unique_ptr<InputDevice> default_input_device() override {
    auto opened = Connection::shared_for_capture();
    if (!opened) return nullptr;
    std::shared_ptr<Connection> connection = std::move(*opened);
    const auto defaults = server_defaults(*connection);
    if (!defaults || defaults->default_source.empty()) return nullptr;
    // The facts are dropped here: this only confirms that the named source can be queried.
    // default_config() asks again and so sees the source's format at that time.
    if (!source_facts(*connection, defaults->default_source)) return nullptr;
    return std::make_unique<PulseInputDevice>(std::move(connection), defaults->default_source);
  }
};

}  // namespace

std::shared_ptr<AudioInput> make_audio_input() { return std::make_shared<PulseAudioInput>(); }

}  // namespace velka::platform::pulse
