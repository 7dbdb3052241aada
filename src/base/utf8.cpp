/*
 * Wraps ICU for UTF-8 work on string views. Validation and repair both loop over decode_utf8,
 * which reports how many bytes to skip even for ill-formed input, so the loops always move
 * forward. Lower-casing hands the whole text to ICU instead.
 */
#include "base/utf8.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace velka::base {

Utf8Character decode_utf8(std::string_view text) {
  // ICU walks 32-bit offsets; a character is at most 4 bytes long.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(std::min<std::size_t>(text.size(), 4));
  std::int32_t next = 0;
  UChar32 c = 0;
  // Reads the first byte without a length check, hence the rule against empty text. On ill-formed
  // input it sets c negative and leaves `next` after the bad subpart.
  U8_NEXT(bytes, next, length, c);
  if (c < 0) return {0xFFFD, static_cast<std::size_t>(next), false};
  return {static_cast<char32_t>(c), static_cast<std::size_t>(next), true};
}

bool is_valid_utf8(std::string_view text) {
  while (!text.empty()) {
    const Utf8Character c = decode_utf8(text);
    if (!c.valid) return false;
    text.remove_prefix(c.size);
  }
  return true;
}

std::string utf8_lossy(std::string_view text, Utf8Repair repair) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    const Utf8Character c = decode_utf8(text);
    if (c.valid) {
      out.append(text.substr(0, c.size));
      text.remove_prefix(c.size);
    } else {
      out.append(kReplacementCharacter);
      // For E2 82 followed by "A", kPerSubpart skips both bytes for one replacement; kPerByte
      // skips E2, then meets 82 alone and writes a second.
      text.remove_prefix(repair == Utf8Repair::kPerByte ? 1 : c.size);
    }
  }
  return out;
}

std::string lower_case(std::string_view text) {
  // ICU walks 32-bit offsets; no text lowered here comes near that size.
  if (text.size() > INT32_MAX) text = text.substr(0, INT32_MAX);
  std::string out;
  out.reserve(text.size());
  icu::StringByteSink<std::string> sink(&out);
  UErrorCode status = U_ZERO_ERROR;
  icu::CaseMap::utf8ToLower("", 0,
                            icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())),
                            sink, nullptr, status);
  // On failure the text comes back with its case unchanged, and anything already in `out` is
  // dropped.
  if (U_FAILURE(status)) return std::string(text);
  return out;
}

}  // namespace velka::base
