/*
 * Parses minisign key and signature texts into fixed-size fields and checks the two signatures a
 * .minisig carries. Both parsers split the text into lines, check the line count and comment
 * prefixes, then decode the base64 and demand an exact size before slicing it. Verification
 * compares the key ids, hashes the data if the signature is prehashed, checks the data signature
 * and last the one over the trusted comment. A failed check comes back as an error text.
 */
#include "framework/plugins/minisign.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "base/base64.h"

namespace velka::framework::plugins {

namespace {

// The lines of `text` without their line ends; a last empty line is dropped.
std::vector<std::string_view> lines_of(std::string_view text) {
  // The returned views point into `text`, so the caller's buffer must outlive them.
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Text with CRLF line ends thus parses like text with plain LF.
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    // "a\nb\n" gives "a" and "b": after "b" the rest is empty and the loop ends, so the final line
    // end adds no third line to the parsers' exact counts.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  return lines;
}

// Reads exactly N bytes without looking at the view's length; the parsers compare the decoded size
// first.
template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& out, std::string_view bytes) {
  std::memcpy(out.data(), bytes.data(), N);
}

using PkeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

bool ed25519_verify(const std::array<std::uint8_t, 32>& key,
                    const std::array<std::uint8_t, 64>& signature,
                    std::span<const std::uint8_t> message) {
  PkeyPtr pkey(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()),
               EVP_PKEY_free);
  MdCtxPtr context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  // Ed25519 does its own hashing, so OpenSSL takes a null digest here and verifies the whole
  // message in one call.
  if (!pkey || !context ||
      EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
    return false;
  }
  // Only 1 means a valid signature; 0 and negative results both become false.
  return EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(),
                          message.size()) == 1;
}

std::expected<std::vector<std::uint8_t>, std::string> blake2b512(
    std::span<const std::uint8_t> data) {
  // Sized for the largest digest OpenSSL can write, then cut to the length it reports.
  std::vector<std::uint8_t> digest(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_blake2b512(), nullptr) !=
      1) {
    return std::unexpected("BLAKE2b-512 is not available");
  }
  digest.resize(length);
  return digest;
}

constexpr std::string_view kUntrusted = "untrusted comment:";
// The trailing space belongs to the prefix, so the stored comment starts right after it; the
// global signature is checked over exactly that stored text.
constexpr std::string_view kTrusted = "trusted comment: ";

}  // namespace

std::expected<MinisignPublicKey, std::string> MinisignPublicKey::parse(std::string_view file_text) {
  const auto lines = lines_of(file_text);
  if (lines.size() != 2 || !lines[0].starts_with(kUntrusted)) {
    return std::unexpected("invalid minisign public key: expected a comment and a key line");
  }
  auto bytes = base::base64_decode(lines[1]);
  // 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key, which gives the offsets
  // 2 and 10 below.
  if (!bytes || bytes->size() != 42 || !bytes->starts_with("Ed")) {
    return std::unexpected("invalid minisign public key: not an Ed25519 key");
  }
  MinisignPublicKey key;
  copy_into(key.key_id, std::string_view(*bytes).substr(2, 8));
  copy_into(key.key, std::string_view(*bytes).substr(10, 32));
  return key;
}

std::expected<MinisignSignature, std::string> MinisignSignature::parse(std::string_view file_text) {
  const auto lines = lines_of(file_text);
  if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return std::unexpected("invalid minisign signature: expected four lines");
  }
  auto bytes = base::base64_decode(lines[1]);
  // 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature.
  if (!bytes || bytes->size() != 74 || !(bytes->starts_with("Ed") || bytes->starts_with("ED"))) {
    return std::unexpected("invalid minisign signature: unknown algorithm");
  }
  auto global = base::base64_decode(lines[3]);
  if (!global || global->size() != 64) {
    return std::unexpected("invalid minisign signature: malformed global signature");
  }
  MinisignSignature signature;
  signature.prehashed = bytes->starts_with("ED");
  copy_into(signature.key_id, std::string_view(*bytes).substr(2, 8));
  copy_into(signature.signature, std::string_view(*bytes).substr(10, 64));
  signature.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
  copy_into(signature.global_signature, *global);
  return signature;
}

std::expected<void, std::string> minisign_verify(const MinisignPublicKey& key,
                                                 const MinisignSignature& signature,
                                                 std::span<const std::uint8_t> data) {
  // The id only selects the key and gives a clearer error; the proof is in the signature checks
  // below.
  if (signature.key_id != key.key_id) {
    return std::unexpected("the signature was made with another key");
  }
  // Declared outside the branch because `message` may point into it until the check below has run.
  std::vector<std::uint8_t> digest;
  std::span<const std::uint8_t> message = data;
  if (signature.prehashed) {
    auto hashed = blake2b512(data);
    if (!hashed) return std::unexpected(hashed.error());
    digest = std::move(*hashed);
    message = digest;
  }
  if (!ed25519_verify(key.key, signature.signature, message)) {
    return std::unexpected("the signature does not match the data");
  }
  // The signed message is the 64 signature bytes followed by the comment, so a 20-byte comment
  // gives 84 bytes. This ties the comment to this one data signature.
  std::vector<std::uint8_t> global_message(signature.signature.begin(), signature.signature.end());
  global_message.insert(global_message.end(), signature.trusted_comment.begin(),
                        signature.trusted_comment.end());
  if (!ed25519_verify(key.key, signature.global_signature, global_message)) {
    return std::unexpected("the trusted comment's signature does not match");
  }
  return {};
}

}  // namespace velka::framework::plugins
