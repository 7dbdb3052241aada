#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace velka::recording {

// Standard base64 (RFC 4648 alphabet, "=" padding).
std::string base64_encode(std::span<const std::byte> bytes);

}  // namespace velka::recording
