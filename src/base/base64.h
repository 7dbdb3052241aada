// Standard base64 (RFC 4648 alphabet, "=" padding).
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace velka::base {

std::string base64_encode(std::span<const std::byte> bytes);

// Strict: padding required, no white space; fails with "invalid base64: length" or
// "invalid base64: character".
std::expected<std::string, std::string> base64_decode(std::string_view text);

}  // namespace velka::base
