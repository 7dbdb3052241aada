// A take's mono 16-bit WAV to an Ogg Opus file beside it: 48 kHz, VoIP, 32 kbit/s, voice signal,
// 60 ms frames, encoded block by block in bounded memory. The WAV is deleted only once the Ogg
// file is complete on disk and decodes to every frame.
#pragma once

#include <opus/opus.h>

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "recording/path_guard.h"
#include "recording/payloads.h"

namespace velka::recording_opus {

inline constexpr std::size_t kFrameSamples = 2880;  // 60 ms at 48 kHz
inline constexpr std::size_t kMaxPacketBytes = 4000;
inline constexpr std::int32_t kBitrate = 32000;
inline constexpr std::uint16_t kPreSkip = 312;
inline constexpr std::uint32_t kFallbackSerial = 0xCAFEBABE;
// The source rates the resampler takes: from the lowest standard rate to the highest a sound
// server offers.
inline constexpr std::uint32_t kMinSourceRate = 8000;
inline constexpr std::uint32_t kMaxSourceRate = 384000;

struct OpusOutput {
  std::filesystem::path path;
  std::uint64_t size = 0;
  double duration_sec = 0;
  std::uint32_t sample_rate = 0;
};

// The 19-byte identification header carrying `input_rate`, and the 29-byte comment header.
std::array<std::uint8_t, 19> opus_head_packet(std::uint32_t input_rate);
std::array<std::uint8_t, 29> opus_tags_packet();

// Sets the encoder's signal type to voice. Fails with "opus set_signal failed: code {}".
std::expected<void, std::string> set_voice_signal(OpusEncoder* encoder);

// Encodes exactly one 2880-sample frame into `packet`; answers the packet's length.
std::expected<std::size_t, std::string> encode_opus_frame(OpusEncoder* encoder,
                                                          std::span<const std::int16_t> frame,
                                                          std::span<std::uint8_t> packet);

// The stream serial for a WAV: the low 32 bits of its modification time in seconds, or 0xCAFEBABE
// when that cannot be read or lies before 1970.
std::uint32_t stream_serial_for(const std::filesystem::path& wav);

// The output goes to a new file: the WAV's name with the extension "ogg", or with "_2", "_3", ...
// before it when that name is taken (also by the WAV itself); a file is never replaced. On any
// failure the output is removed and the WAV kept.
std::expected<OpusOutput, std::string> wav_to_ogg_opus(const std::filesystem::path& path);

// The command's body: `path` must lie inside the application's own folders.
std::expected<recording::RecordingResult, std::string> compress_opus_task(
    const recording::PathGuard& guard, const std::string& path);

}  // namespace velka::recording_opus
