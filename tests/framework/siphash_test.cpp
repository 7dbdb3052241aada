// The asset table's hash, SipHash-1-3 with 128-bit output, against an implementation that is not
// ours: OpenSSL's SipHash-c-d, itself first checked against published vectors.
#include "framework/siphash.h"

#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <array>
#include <string_view>
#include <vector>

namespace velka::framework {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Key = std::array<std::uint8_t, 16>;

struct Rounds {
  unsigned compression;
  unsigned finalization;
};
constexpr Rounds kSipHash24{2, 4};
constexpr Rounds kSipHash13{1, 3};

// OpenSSL's SipHash with `size` (8 or 16) bytes of output.
Bytes openssl_siphash(const Key& key, const Bytes& message, Rounds rounds, std::size_t size) {
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, "SIPHASH", nullptr);
  EVP_MAC_CTX* context = mac ? EVP_MAC_CTX_new(mac) : nullptr;
  std::size_t out_size = size;
  unsigned c = rounds.compression;
  unsigned d = rounds.finalization;
  const OSSL_PARAM params[] = {OSSL_PARAM_construct_size_t(OSSL_MAC_PARAM_SIZE, &out_size),
                               OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_C_ROUNDS, &c),
                               OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_D_ROUNDS, &d),
                               OSSL_PARAM_construct_end()};
  Bytes out(size);
  std::size_t written = 0;
  const bool done = context != nullptr &&
                    EVP_MAC_init(context, key.data(), key.size(), params) == 1 &&
                    EVP_MAC_update(context, message.data(), message.size()) == 1 &&
                    EVP_MAC_final(context, out.data(), &written, out.size()) == 1;
  EVP_MAC_CTX_free(context);
  EVP_MAC_free(mac);
  EXPECT_TRUE(done && written == size) << "OpenSSL's SipHash failed";
  return out;
}

Bytes from_hex(std::string_view hex) {
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(
        static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// The bytes 0, 1, ... n - 1: the messages and keys of the published vectors.
Bytes counting(std::size_t n) {
  Bytes bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

Key key_of(const Bytes& bytes) {
  Key key{};
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return key;
}

std::uint64_t load_le(const std::uint8_t* bytes) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

// Ours, keyed as the reference reads a 16-byte key: k0 and k1 little-endian; the output as the
// reference writes it, h1 then h2, each little-endian.
Bytes ours(const Key& key, const Bytes& message) {
  const Hash128 hash = siphash13_128(load_le(key.data()), load_le(key.data() + 8), message);
  Bytes out;
  for (std::uint64_t half : {hash.h1, hash.h2}) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(half >> (8 * i)));
  }
  return out;
}

const Key kCountingKey = key_of(counting(16));

TEST(SipHashOracle, OpenSslGivesThePublishedVectors) {
  // Appendix A of the SipHash paper: SipHash-2-4 of 00..0e under the key 00..0f is
  // 0xa129ca6149be45e5, written little-endian.
  EXPECT_EQ(openssl_siphash(kCountingKey, counting(15), kSipHash24, 8),
            from_hex("e545be4961ca29a1"));
  // The reference implementation's vectors_sip128 (SipHash-2-4, 128-bit output), messages of 0
  // and 1 byte.
  EXPECT_EQ(openssl_siphash(kCountingKey, counting(0), kSipHash24, 16),
            from_hex("a3817f04ba25a8e66df67214c7550293"));
  EXPECT_EQ(openssl_siphash(kCountingKey, counting(1), kSipHash24, 16),
            from_hex("da87c1d86b99af44347659119b22fc45"));
  // SipHash-1-3 as CPython hashes bytes with PYTHONHASHSEED=0 (a zero key): hash(bytes(range(15)))
  // is 0xf30eb725bb91c9ea.
  EXPECT_EQ(openssl_siphash(Key{}, counting(15), kSipHash13, 8), from_hex("eac991bb25b70ef3"));
}

TEST(AssetTableHash, IsSipHash13With128BitOutput) {
  struct Vector {
    Bytes message;
    std::string_view expected;
  };
  const Vector vectors[] = {
      {counting(0), "e77ebcb22788a5befd62db6add303001"},
      {counting(15), "c17e5505b2bd526c2921cdec1e7e0109"},
      {Bytes{'/', 'i', 'n', 'd', 'e', 'x', '.', 'h', 't', 'm', 'l'},
       "bd243a7715f3d48ac5f6c4e8044744b9"},
  };
  for (const auto& v : vectors) {
    EXPECT_EQ(ours(kCountingKey, v.message), from_hex(v.expected)) << v.expected;
    EXPECT_EQ(openssl_siphash(kCountingKey, v.message, kSipHash13, 16), from_hex(v.expected));
  }
}

TEST(AssetTableHash, AgreesWithOpenSslOnEveryLengthAndKeyShape) {
  // The table keys the hash with k0 = 0 and k1 = its hash key, so the key's first half is zero.
  const Key keys[] = {kCountingKey, Key{}, key_of(from_hex("0000000000000000efcdab8967452301")),
                      key_of(from_hex("ffffffffffffffffffffffffffffffff"))};
  for (const Key& key : keys) {
    for (std::size_t length = 0; length <= 64; ++length) {
      Bytes message(length);
      for (std::size_t i = 0; i < length; ++i) message[i] = static_cast<std::uint8_t>(i * 37 + 11);
      EXPECT_EQ(ours(key, message), openssl_siphash(key, message, kSipHash13, 16))
          << "length " << length;
    }
  }
}

}  // namespace
}  // namespace velka::framework
