// The corpus-plus-mutation loop of the fuzz passes: a seeded generator and the byte mutations that
// find parser faults (flipped bits, boundary integers, inserted, removed, repeated and spliced
// ranges). Runs are repeatable: the same seed gives the same inputs.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace velka::fuzz {

using Bytes = std::vector<std::uint8_t>;

// How many inputs a pass tries: `base`, times VELKA_FUZZ_SCALE when it is set (CI sets it for the
// pass under the sanitizers).
inline std::size_t iterations(std::size_t base) {
  const char* scale = std::getenv("VELKA_FUZZ_SCALE");
  const long factor = scale != nullptr ? std::strtol(scale, nullptr, 10) : 1;
  return base * static_cast<std::size_t>(std::max(1L, factor));
}

class Mutator {
 public:
  explicit Mutator(std::uint64_t seed) : state_(seed | 1) {}

  std::uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(next() % n); }
  bool chance(std::size_t one_in) { return below(one_in) == 0; }

  // A corpus entry changed by one to four mutations.
  Bytes mutate(std::span<const Bytes> corpus) {
    Bytes data = corpus[below(corpus.size())];
    const std::size_t count = 1 + below(4);
    for (std::size_t i = 0; i < count; ++i) mutate_once(data, corpus);
    return data;
  }

 private:
  static constexpr std::array<std::uint32_t, 14> kInteresting = {
      0, 1, 2, 16, 36, 44, 0x7F, 0xFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 8000, 48000, 384001};

  void mutate_once(Bytes& data, std::span<const Bytes> corpus) {
    switch (below(8)) {
      case 0:  // flip a bit
        if (!data.empty()) data[below(data.size())] ^= static_cast<std::uint8_t>(1u << below(8));
        break;
      case 1:  // a byte or a 16- or 32-bit little-endian integer at a boundary
        if (!data.empty()) {
          const std::uint32_t value = kInteresting[below(kInteresting.size())];
          const std::size_t width = std::min<std::size_t>(1u << below(3), data.size());
          const std::size_t at = below(data.size() - width + 1);
          for (std::size_t b = 0; b < width; ++b) {
            data[at + b] = static_cast<std::uint8_t>(value >> (8 * b));
          }
        }
        break;
      case 2:  // insert random bytes
      {
        const std::size_t at = below(data.size() + 1);
        Bytes inserted(1 + below(16));
        for (auto& byte : inserted) byte = static_cast<std::uint8_t>(next());
        data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(),
                    inserted.end());
        break;
      }
      case 3:  // remove a range
        if (!data.empty()) {
          const std::size_t at = below(data.size());
          const std::size_t length = 1 + below(std::min<std::size_t>(data.size() - at, 64));
          data.erase(data.begin() + static_cast<std::ptrdiff_t>(at),
                     data.begin() + static_cast<std::ptrdiff_t>(at + length));
        }
        break;
      case 4:  // repeat a range
        if (!data.empty() && data.size() < 1 << 16) {
          const std::size_t at = below(data.size());
          const std::size_t length = 1 + below(std::min<std::size_t>(data.size() - at, 64));
          const Bytes range(data.begin() + static_cast<std::ptrdiff_t>(at),
                            data.begin() + static_cast<std::ptrdiff_t>(at + length));
          const std::size_t to = below(data.size() + 1);
          data.insert(data.begin() + static_cast<std::ptrdiff_t>(to), range.begin(), range.end());
        }
        break;
      case 5:  // splice another entry's tail
      {
        const Bytes& other = corpus[below(corpus.size())];
        const std::size_t keep = below(data.size() + 1);
        const std::size_t from = below(other.size() + 1);
        data.resize(keep);
        data.insert(data.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
        break;
      }
      case 6:  // cut short
        data.resize(below(data.size() + 1));
        break;
      default:  // a random byte anywhere
        if (!data.empty()) data[below(data.size())] = static_cast<std::uint8_t>(next());
        break;
    }
  }

  std::uint64_t state_;
};

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The bytes of a string literal, NULs included, without its terminating NUL.
template <std::size_t N>
Bytes literal(const char (&text)[N]) {
  return Bytes(text, text + N - 1);
}

}  // namespace velka::fuzz
