/*
 * Computes a keyed 128-bit hash by mixing the data into four words, eight bytes at a time, and
 * folding them twice.
 */
#include "framework/siphash.h"

#include <bit>
#include <cstring>

namespace velka::framework {

namespace {

struct State {
  std::uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }
  void compress(std::uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
  void finalize_rounds() {
    for (int i = 0; i < 3; ++i) round();
  }
  std::uint64_t fold() const { return v0 ^ v1 ^ v2 ^ v3; }
};

// The first byte lands lowest whatever the host's byte order, so the hash is the same on each.
std::uint64_t load_le(const std::uint8_t* p, std::size_t n) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < n; ++i) value |= std::uint64_t{p[i]} << (8 * i);
  return value;
}

}  // namespace

Hash128 siphash13_128(std::uint64_t k0, std::uint64_t k1, std::span<const std::uint8_t> data) {
  State s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f83ULL, k0 ^ 0x6c7967656e657261ULL,
          k1 ^ 0x7465646279746573ULL};
  const std::size_t whole = data.size() / 8 * 8;
  for (std::size_t i = 0; i < whole; i += 8) s.compress(load_le(data.data() + i, 8));
  // The 0 to 7 bytes left over fill the low end and the length's low byte the top: 11 bytes leave
  // 3 here, under 0x0b.
  const std::uint64_t last =
      (std::uint64_t{data.size() & 0xff} << 56) | load_le(data.data() + whole, data.size() - whole);
  s.compress(last);
  s.v2 ^= 0xee;
  s.finalize_rounds();
  Hash128 out;
  out.h1 = s.fold();
  // The second half goes on from the state that gave h1, so the order of these steps is part of
  // the result.
  s.v1 ^= 0xdd;
  s.finalize_rounds();
  out.h2 = s.fold();
  return out;
}

}  // namespace velka::framework
