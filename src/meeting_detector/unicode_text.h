// UTF-8 text helpers for names and window titles.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velka::meeting_detector {

// Lower-cases with the full Unicode mapping; each byte that is not UTF-8 becomes U+FFFD.
std::string to_lower(std::string_view text);

// The first `count` characters of UTF-8 text (all of it when shorter); an ill-formed byte
// counts as one character.
std::string_view first_characters(std::string_view text, std::size_t count);

}  // namespace velka::meeting_detector
