/*
 * Repairs, lower-cases and shortens text that may hold ill-formed UTF-8.
 */
#include "meeting_detector/unicode_text.h"

#include "base/utf8.h"

namespace velka::meeting_detector {

std::string to_lower(std::string_view text) {
  return base::lower_case(base::utf8_lossy(text, base::Utf8Repair::kPerByte));
}

// The cut falls between characters, and the result points into the caller's text, which must
// outlive it.
std::string_view first_characters(std::string_view text, std::size_t count) {
  std::size_t at = 0;
  for (std::size_t seen = 0; seen < count && at < text.size(); ++seen) {
    const base::Utf8Character c = base::decode_utf8(text.substr(at));
    at += c.valid ? c.size : 1;  // an ill-formed byte counts as one character
  }
  return text.substr(0, at);
}

}  // namespace velka::meeting_detector
