#pragma once

#include <cstdint>
#include <span>

namespace velka::framework {

struct Hash128 {
  std::uint64_t h1 = 0;
  std::uint64_t h2 = 0;
};

// SipHash-1-3 with 128-bit output over `data`.
Hash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> data);

}  // namespace velka::framework
