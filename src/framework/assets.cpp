/*
 * Looks up a web file in the embedded table and unpacks it on each request. find hashes the key
 * once and computes the single slot where it could be; get then decompresses that entry into a
 * fresh buffer. The table must have been built with the same hash, key and slot formula, or
 * present files are not found.
 */
#include "framework/assets.h"

#include <brotli/decode.h>

#include "framework/siphash.h"

namespace velka::framework {

namespace {

std::optional<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> input) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (state == nullptr) return std::nullopt;
  std::vector<std::uint8_t> out;
  std::size_t available_in = input.size();
  const std::uint8_t* next_in = input.data();
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  std::uint8_t buffer[16384];
  // Each round refills the buffer and appends what was written. Truncated input ends the loop with
  // a result other than success, so partial output is discarded.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::size_t available_out = sizeof(buffer);
    std::uint8_t* next_out = buffer;
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out,
                                           &next_out, nullptr);
    out.insert(out.end(), buffer, next_out);
  }
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

}  // namespace

const AssetEntry* EmbeddedAssetTable::find(std::string_view key) const {
  if (entries.empty() || displacements.empty()) return nullptr;
  const Hash128 hash =
      siphash13_128(0, hash_key, {reinterpret_cast<const std::uint8_t*>(key.data()), key.size()});
  const std::uint32_t g = static_cast<std::uint32_t>(hash.h1 >> 32);
  const std::uint32_t f1 = static_cast<std::uint32_t>(hash.h1);
  const std::uint32_t f2 = static_cast<std::uint32_t>(hash.h2);
  // With 3 displacements and g = 7 the pair at 1 is used; if that is (2, 5), f1 = 4, f2 = 6 and
  // there are 10 entries, the slot is (5 + 4 * 2 + 6) % 10 = 9.
  const auto [d1, d2] = displacements[g % displacements.size()];
  const std::uint32_t index = (d2 + f1 * d1 + f2) % static_cast<std::uint32_t>(entries.size());
  const AssetEntry& entry = entries[index];
  // An unknown key also lands on some slot, so only this comparison tells a hit from a miss.
  return entry.key == key ? &entry : nullptr;
}

std::optional<std::vector<std::uint8_t>> EmbeddedAssetTable::get(std::string_view key) const {
  const AssetEntry* entry = find(key);
  if (entry == nullptr) return std::nullopt;
  return brotli_decompress(entry->compressed);
}

}  // namespace velka::framework
