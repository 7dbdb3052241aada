// Microphone input: the default input device, its default configuration and input streams that
// deliver interleaved f32, i16 or u16 samples to one data callback.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace velka::platform {

enum class SampleFormat { kI8, kI16, kI32, kI64, kU8, kU16, kU32, kU64, kF32, kF64 };

// "I8", "I16", ..., "F32", "F64".
std::string_view sample_format_name(SampleFormat format);

struct InputConfig {
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  SampleFormat format = SampleFormat::kF32;
};

// One buffer of interleaved samples, in the stream's format.
using InputSamples = std::variant<std::span<const float>, std::span<const std::int16_t>,
                                  std::span<const std::uint16_t>>;
using DataCallback = std::function<void(const InputSamples& samples)>;
using ErrorCallback = std::function<void(const std::string& description)>;

class InputStream {
 public:
  // Ends the callbacks: none runs once the destructor has returned.
  virtual ~InputStream() = default;
  virtual std::expected<void, std::string> play() = 0;
  virtual std::expected<void, std::string> pause() = 0;
};

class InputDevice {
 public:
  virtual ~InputDevice() = default;
  virtual std::expected<InputConfig, std::string> default_config() = 0;
  // A stream of `config` (format F32, I16 or U16), built paused. Callbacks run on the backend's
  // capture thread, one at a time.
  virtual std::expected<std::unique_ptr<InputStream>, std::string> build_stream(
      const InputConfig& config, DataCallback on_data, ErrorCallback on_error) = 0;
};

class AudioInput {
 public:
  virtual ~AudioInput() = default;
  // The system's default input device, or null when there is none.
  virtual std::unique_ptr<InputDevice> default_input_device() = 0;
};

}  // namespace velka::platform
