// Minisign signatures: Ed25519 over the file itself (legacy "Ed") or over its BLAKE2b-512 hash
// ("ED"), plus the global signature that binds the trusted comment.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace velka::framework::plugins {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};

  // The text of a minisign public-key file: a comment line, then the key in base64.
  static std::expected<MinisignPublicKey, std::string> parse(std::string_view file_text);
};

struct MinisignSignature {
  bool prehashed = false;  // "ED": the signature covers the BLAKE2b-512 hash of the data
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment;
  std::array<std::uint8_t, 64> global_signature{};

  // The text of a .minisig file: untrusted comment, signature, trusted comment, global signature.
  static std::expected<MinisignSignature, std::string> parse(std::string_view file_text);
};

// Whether `signature` was made over `data` by `key`, trusted comment included.
std::expected<void, std::string> minisign_verify(const MinisignPublicKey& key,
                                                 const MinisignSignature& signature,
                                                 std::span<const std::uint8_t> data);

}  // namespace velka::framework::plugins
