// A minisign key pair made at test time with OpenSSL, writing public-key and signature files as
// minisign does.
#pragma once

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace velka::test {

// Produces the text of public-key and signature files from a random Ed25519 key pair and a random
// eight-byte key id. A signer makes its pair on construction and keeps it for life; the two file
// builders join raw bytes and pass them through base64(). A signature file carries two signatures,
// one over the data or its digest and one over that signature followed by the trusted comment. The
// same key id goes into both files, so a reader can pair them.
inline std::string base64(std::string_view bytes) {
  // Three bytes, rounded up, become four characters, and EVP_EncodeBlock also writes a terminating
  // NUL: the 42 bytes of a public key need 56 + 1. The resize below drops the NUL.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

class MinisignSigner {
 public:
  MinisignSigner() : key_(nullptr, EVP_PKEY_free) {
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), EVP_PKEY_CTX_free);
    EVP_PKEY* key = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 ||
        EVP_PKEY_keygen(context.get(), &key) != 1) {
      throw std::runtime_error("Ed25519 key generation failed");
    }
    key_.reset(key);
    RAND_bytes(key_id_.data(), static_cast<int>(key_id_.size()));
  }

  // The public-key file's text.
  std::string public_key_file() const {
    std::array<unsigned char, 32> raw{};
    std::size_t length = raw.size();
    EVP_PKEY_get_raw_public_key(key_.get(), raw.data(), &length);
    // Tag, key id and raw key make 2 + 8 + 32 = 42 bytes. The tag is "Ed" here even if the
    // signatures will be prehashed.
    std::string bytes = "Ed" + as_text(key_id_) + as_text(raw);
    return "untrusted comment: minisign public key\n" + base64(bytes) + "\n";
  }

  // The .minisig text for `data`: prehashed ("ED") or legacy ("Ed").
  std::string signature_file(std::string_view data, bool prehashed = true,
                             const std::string& trusted_comment = "timestamp:1 file:pkg") const {
    std::string message(data);
    // Prehashing signs the 64-byte BLAKE2b-512 digest in place of the data; the legacy form signs
    // the data itself.
    if (prehashed) {
      std::array<unsigned char, 64> digest{};
      unsigned int length = 0;
      EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_blake2b512(), nullptr);
      message = as_text(digest);
    }
    const std::string signature = sign(message);
    // Signing the first signature together with the comment ties the comment to this data: a
    // change to either breaks the second signature.
    const std::string global = sign(signature + trusted_comment);
    // The tag has to agree with how the message was made above, since it tells a verifier whether
    // to hash the data first.
    return "untrusted comment: signature from minisign secret key\n" +
           base64((prehashed ? "ED" : "Ed") + as_text(key_id_) + signature) +
           "\ntrusted comment: " + trusted_comment + "\n" + base64(global) + "\n";
  }

 private:
  template <std::size_t N>
  static std::string as_text(const std::array<unsigned char, N>& bytes) {
    // The explicit length keeps zero bytes, which keys and digests may contain.
    return std::string(reinterpret_cast<const char*>(bytes.data()), N);
  }

  std::string sign(std::string_view message) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    EVP_MD_CTX_free);
    std::string signature(64, '\0');
    std::size_t length = signature.size();
    // Ed25519 does its own hashing, so no digest is named, and it signs the whole message in one
    // call. Its signatures are 64 bytes long.
    if (EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.data()),
                       message.size()) != 1) {
      throw std::runtime_error("Ed25519 signing failed");
    }
    return signature;
  }

  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
  std::array<unsigned char, 8> key_id_{};
};

}  // namespace velka::test
