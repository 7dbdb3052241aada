#include "recording/utf8.h"

#include <algorithm>
#include <cstdint>

namespace velka::recording {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed sequence at the start of `bytes`, or 0.
std::size_t sequence_length(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// The length of the longest prefix of a valid sequence at the start of `bytes` (at least 1), which
// one replacement character stands for.
std::size_t invalid_length(std::string_view bytes) {
  for (std::size_t n = std::min<std::size_t>(bytes.size(), 3); n > 1; --n) {
    // A truncated but otherwise valid start: complete it with continuation bytes and check.
    std::string probe(bytes.substr(0, n));
    probe.append(4 - n, '\x80');
    if (sequence_length(probe) != 0) return n;
  }
  return 1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t length = sequence_length(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    std::size_t length = sequence_length(bytes);
    if (length != 0) {
      text.append(bytes.substr(0, length));
    } else {
      length = invalid_length(bytes);
      text.append(kReplacement);
    }
    bytes.remove_prefix(length);
  }
  return text;
}

}  // namespace velka::recording
