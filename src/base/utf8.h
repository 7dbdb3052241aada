// UTF-8 text: decoding, checks, repair of ill-formed bytes, and lower-casing.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace velka::base {

inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

struct Utf8Character {
  char32_t code_point = 0;  // U+FFFD when not valid
  std::size_t size = 0;     // the sequence's bytes, or its maximal ill-formed subpart's (>= 1)
  bool valid = false;
};

// The character at the start of `text`, which must not be empty.
Utf8Character decode_utf8(std::string_view text);

bool is_valid_utf8(std::string_view text);

// How ill-formed bytes are replaced by U+FFFD: once per maximal ill-formed subpart (the Unicode
// Standard's recommended practice; a cut sequence is one replacement), or once per byte.
enum class Utf8Repair { kPerSubpart, kPerByte };

// `text` with every ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view text, Utf8Repair repair = Utf8Repair::kPerSubpart);

// The path as text, ill-formed sequences replaced.
inline std::string path_text(const std::filesystem::path& path) {
  return utf8_lossy(path.native());
}

// Full Unicode lower-casing in the root locale (final sigma included). `text` must be valid UTF-8.
std::string lower_case(std::string_view text);

}  // namespace velka::base
