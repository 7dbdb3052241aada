/*
 * Checks parsing and verification of minisign files against ones that a test signer generates, and
 * checks that the public key in the application's configuration parses. The verify() helper takes
 * both file texts through their parsers and then through the signature check, and returns the
 * first error, so a test can tell by the message which step refused.
 */
#include "framework/plugins/minisign.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/base64.h"
#include "config/app_config_json.h"
#include "plugins/minisign_signer.h"

namespace velka::framework::plugins {
namespace {

using test::MinisignSigner;

// The span refers to the caller's text without copying it, so it must not outlive that text.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::expected<void, std::string> verify(const std::string& key_file, const std::string& sig_file,
                                        std::string_view data) {
  auto key = MinisignPublicKey::parse(key_file);
  if (!key) return std::unexpected(key.error());
  auto signature = MinisignSignature::parse(sig_file);
  if (!signature) return std::unexpected(signature.error());
  return minisign_verify(*key, *signature, bytes_of(data));
}

TEST(Minisign, PrehashedAndLegacySignaturesVerify) {
  const MinisignSigner signer;
  const std::string data = "package bytes\n\x01\x02";
  for (const bool prehashed : {true, false}) {
    auto verified = verify(signer.public_key_file(), signer.signature_file(data, prehashed), data);
    // The streamed error() is evaluated only when the expectation fails, which is when there is an
    // error to read.
    EXPECT_TRUE(verified) << prehashed << ": " << verified.error();
  }
}

TEST(Minisign, ChangedDataOrCommentOrKeyFails) {
  const MinisignSigner signer;
  const MinisignSigner stranger;
  const std::string data = "package bytes";
  const std::string good = signer.signature_file(data);

  EXPECT_EQ(verify(signer.public_key_file(), good, "package bytez").error(),
            "the signature does not match the data");

  std::string other_comment = good;
  // Only the comment's text changes, so the data's signature still holds and the refusal comes
  // from the second signature.
  other_comment.replace(other_comment.find("file:pkg"), 8, "file:evil");
  EXPECT_EQ(verify(signer.public_key_file(), other_comment, data).error(),
            "the trusted comment's signature does not match");

  // Key ids are random for each signer. The expected text reports a different key rather than
  // changed data.
  EXPECT_EQ(verify(stranger.public_key_file(), good, data).error(),
            "the signature was made with another key");
}

TEST(Minisign, MalformedFilesAreRefused) {
  // The cases are a key file of a single line, a payload that is not base64, and a signature file
  // that stops after its first payload.
  EXPECT_FALSE(MinisignPublicKey::parse("RWQ=\n"));
  EXPECT_FALSE(MinisignPublicKey::parse("untrusted comment: x\nnot base64!\n"));
  EXPECT_FALSE(MinisignSignature::parse("untrusted comment: x\nAAAA\n"));
  const MinisignSigner signer;
  std::string sig = signer.signature_file("x");
  sig.replace(sig.find("trusted comment: "), 7, "comment");
  EXPECT_FALSE(MinisignSignature::parse(sig));
}

TEST(Minisign, TheConfiguredUpdaterKeyIsAMinisignPublicKey) {
  const auto config = nlohmann::json::parse(velka::config::kAppConfigJson);
  // The setting holds the whole key file encoded once more in base64, so it is decoded to the
  // file's text before parsing.
  auto file = base::base64_decode(config["plugins"]["updater"]["pubkey"].get<std::string>());
  ASSERT_TRUE(file);
  EXPECT_TRUE(MinisignPublicKey::parse(*file)) << *file;
}

}  // namespace
}  // namespace velka::framework::plugins
