/*
 * Feeds strings to parse_absolute_url and compares the normalised href, or expects no value where
 * the input is not an absolute URL. A table pairs each input with its result, and a separate test
 * looks at the scheme.
 */
#include "framework/plugins/url.h"

#include <gtest/gtest.h>

namespace velka::framework::plugins {
namespace {

struct Case {
  const char* input;
  const char* href;  // nullptr: not an absolute URL
};

TEST(Url, NormalisesAsTheUrlStandardSerialises) {
  const Case cases[] = {
      {"velka://auth-callback#access_token=a&refresh_token=b",
       "velka://auth-callback#access_token=a&refresh_token=b"},
      {"VELKA://Host/Path?q=1", "velka://Host/Path?q=1"},
      {"  velka://x/a b\t\n  ", "velka://x/a%20b"},
      {"velka:opaque path", "velka:opaque path"},
      {"velka://x/a/./b/../c", "velka://x/a/c"},
      {"velka://x?a=\"<>\"#f g", "velka://x?a=%22%3C%3E%22#f%20g"},
      {"velka:", "velka:"},
      {"velka://", "velka://"},
      {"velka://x/\xc3\xa9", "velka://x/%C3%A9"},
      {"HTTPS://EXAMPLE.com", "https://example.com/"},
      {"https://example.com:443/a", "https://example.com/a"},
      {"http://example.com:8080", "http://example.com:8080/"},
      {"https:example.com", "https://example.com/"},
      {"https://user:pw@example.com/", "https://user:pw@example.com/"},
      {"https://example.com\\a\\b", "https://example.com/a/b"},
      {"https://example.com/it's?it's", "https://example.com/it's?it%27s"},
      {"mailto:someone@example.com", "mailto:someone@example.com"},
      {"tel:+1-555", "tel:+1-555"},
      {"https://[::1]:8080/", "https://[::1]:8080/"},
      {"no-colon", nullptr},
      {"1velka://x", nullptr},
      {"://x", nullptr},
      {"https://", nullptr},
      {"https://exa mple.com/", nullptr},
      {"https://example.com:99999/", nullptr},
      {"https://example.com:8x/", nullptr},
      {"velka://a b/", nullptr},
      {"https://ex\xc3\xa9.com/", nullptr},
  };
  for (const auto& c : cases) {
    const auto url = parse_absolute_url(c.input);
    if (c.href == nullptr) {
      // The message is evaluated on failure alone, when url does hold a value, so reading href is
      // valid.
      EXPECT_FALSE(url) << c.input << " -> " << url->href;
    } else {
      // Has to be an assertion that ends the test, because the next line dereferences the result.
      ASSERT_TRUE(url) << c.input;
      EXPECT_EQ(url->href, c.href) << c.input;
    }
  }
}

TEST(Url, TheSchemeIsLowerCaseWithoutItsColon) {
  EXPECT_EQ(parse_absolute_url("Obsidian://open?vault=x")->scheme, "obsidian");
}

}  // namespace
}  // namespace velka::framework::plugins
