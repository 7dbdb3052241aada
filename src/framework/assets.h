// The embedded asset table: every web file as one Brotli stream under its URL path, found through
// a hash-and-displace perfect hash (SipHash-1-3, 128-bit output).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace velka::framework {

struct AssetEntry {
  std::string_view key;  // URL path beginning with "/"
  std::span<const std::uint8_t> compressed;
};

struct EmbeddedAssetTable {
  std::uint64_t hash_key = 0;
  std::span<const std::pair<std::uint32_t, std::uint32_t>> displacements;
  std::span<const AssetEntry> entries;
  std::span<const std::string_view> global_script_hashes;

  // The decompressed bytes under exactly `key`, or nothing.
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;
  // The entry the perfect hash selects for `key`, if its key matches.
  const AssetEntry* find(std::string_view key) const;
};

}  // namespace velka::framework
