/*
 * Pins the padding and alphabet of the encoder and the strictness of the decoder against fixed
 * strings.
 */
#include "base/base64.h"

#include <gtest/gtest.h>

#include <string>

namespace velka::base {
namespace {

TEST(Base64, EncodesWithPadding) {
  const auto encode = [](std::string_view text) {
    return base64_encode(std::as_bytes(std::span(text.data(), text.size())));
  };
  EXPECT_EQ(encode(""), "");
  EXPECT_EQ(encode("f"), "Zg==");
  EXPECT_EQ(encode("fo"), "Zm8=");
  EXPECT_EQ(encode("foo"), "Zm9v");
  EXPECT_EQ(encode("foob"), "Zm9vYg==");
  // These 24 bits split into the 6-bit values 62, 63, 62, 63, so the result shows both
  // non-alphanumeric symbols, + and /.
  const unsigned char high[] = {0xFB, 0xFF, 0xBF};
  EXPECT_EQ(base64_encode(std::as_bytes(std::span(high))), "+/+/");
}

TEST(Base64, DecodingIsStrict) {
  EXPECT_EQ(*base64_decode("aGk="), "hi");
  EXPECT_EQ(*base64_decode("aGk/"), std::string("hi?"));
  EXPECT_EQ(*base64_decode(""), "");
  EXPECT_FALSE(base64_decode("aGk"));
  EXPECT_FALSE(base64_decode("a=k="));
  EXPECT_FALSE(base64_decode("aGk=aGk="));
  EXPECT_FALSE(base64_decode("aG k"));
}

}  // namespace
}  // namespace velka::base
