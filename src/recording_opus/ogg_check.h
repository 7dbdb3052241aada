// Reading an Ogg Opus file back: whether it is complete and decodes to audio.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace velka::recording_opus {

// The number of 48 kHz samples per channel that the file's audio packets decode to. Fails with the
// first defect: a page that does not check out, a stream that is not one Opus stream with its two
// headers, a packet the decoder refuses, a stream without its end, or a stream without audio.
std::expected<std::uint64_t, std::string> decoded_opus_samples(const std::filesystem::path& path);

}  // namespace velka::recording_opus
