// The generated asset table of tests/fixtures/asset-table and the resolution of requests against
// it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "framework/asset_protocol.h"
#include "framework/assets.h"
#include "framework/siphash.h"

namespace velka::tests {
// Declared by hand instead of through a header, so name, namespace and return type must match the
// definition that is linked in.
const framework::EmbeddedAssetTable& fixture_asset_table();
}

namespace velka::framework {
namespace {

namespace fs = std::filesystem;

// The build has to define the macro as a path literal. Keys and expected bytes are both read below
// this directory, so the tests compare the table with the files on disk.
const fs::path kFixtureRoot = VELKA_ASSET_FIXTURE_DIR;

// A file that cannot be opened gives an empty vector rather than an error, so a wrong path shows
// up in the callers as a mismatch of bytes. Binary mode keeps line endings untranslated.
std::vector<std::uint8_t> read_fixture(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each key is "/" plus the path relative to the root, with forward slashes on every platform, as
// in "/brand/assets/manifest.json". Directory iteration has no fixed order, so callers must not
// rely on one.
std::vector<std::string> fixture_keys() {
  std::vector<std::string> keys;
  for (const auto& item : fs::recursive_directory_iterator(kFixtureRoot)) {
    if (item.is_regular_file()) {
      keys.push_back("/" + fs::relative(item.path(), kFixtureRoot).generic_string());
    }
  }
  return keys;
}

// The index the perfect hash selects for `key`, computed independently of the table's code.
std::size_t hashed_index(const EmbeddedAssetTable& table, std::string_view key) {
  const Hash128 hash = siphash13_128(
      0, table.hash_key, {reinterpret_cast<const std::uint8_t*>(key.data()), key.size()});
  // The upper half of h1 picks the displacement pair, and the lower half is left for the mixing
  // below. Both modulo steps need a table that is not empty.
  const auto [d1, d2] = table.displacements[(hash.h1 >> 32) % table.displacements.size()];
  // The sum wraps at 32 bits. With d1 = 3, d2 = 5 and low halves 7 and 2 it is 5 + 7 * 3 + 2 = 28,
  // which selects index 8 of 10 entries.
  const std::uint32_t mixed =
      d2 + static_cast<std::uint32_t>(hash.h1) * d1 + static_cast<std::uint32_t>(hash.h2);
  return mixed % table.entries.size();
}

const EmbeddedAssetTable& table() { return tests::fixture_asset_table(); }

TEST(AssetTable, EveryFileLandsOnItsOwnEntryAndDecompressesToItsBytes) {
  const auto keys = fixture_keys();
  // Adding or removing a fixture file changes this count, and with it possibly the number of
  // displacement pairs checked below.
  ASSERT_EQ(keys.size(), 10u);
  ASSERT_EQ(table().entries.size(), keys.size());
  EXPECT_EQ(table().displacements.size(), 2u);  // five keys per displacement pair
  std::set<std::size_t> indexes;
  for (const auto& key : keys) {
    SCOPED_TRACE(key);
    const std::size_t index = hashed_index(table(), key);
    EXPECT_EQ(table().entries[index].key, key);
    // Compares addresses: find must answer the table's own entry, not an equal copy.
    EXPECT_EQ(table().find(key), &table().entries[index]);
    indexes.insert(index);
    const auto bytes = table().get(key);
    ASSERT_TRUE(bytes);
    // The leading "/" has to go, because joining a path with an absolute one would discard the
    // fixture root.
    EXPECT_EQ(*bytes, read_fixture(kFixtureRoot / key.substr(1)));
    // Stored as Brotli, not as the file itself.
    const auto& stored = table().entries[index].compressed;
    EXPECT_NE(std::vector<std::uint8_t>(stored.begin(), stored.end()), *bytes);
  }
  // As many distinct indexes as keys means that no two files share an entry.
  EXPECT_EQ(indexes.size(), keys.size());
}

// The hash sends any text to some index, so only comparing the stored key tells a miss from a hit.
// The keys are near misses: a cut extension, changed case, a missing slash.
TEST(AssetTable, AKeyThatDiffersFromTheEntryItHashesToIsNotFound) {
  for (const std::string key : {"/index.htm", "/index.htmL", "/logo.pnG", "index.html", "/"}) {
    SCOPED_TRACE(key);
    const auto& occupant = table().entries[hashed_index(table(), key)];
    EXPECT_NE(occupant.key, key);  // every index of the full table holds some other file
    EXPECT_EQ(table().find(key), nullptr);
    EXPECT_FALSE(table().get(key));
  }
}

// With no entries the modulo steps of hashed_index would divide by zero. Lookup has to answer null
// here, and resolution has no index page to fall back on, so it fails too.
TEST(AssetTable, AnEmptyTableFindsNothing) {
  const EmbeddedAssetTable empty{};
  EXPECT_EQ(empty.find("/index.html"), nullptr);
  EXPECT_FALSE(resolve_asset(empty, "velka-app://localhost/"));
}

// The key names the file that answers, which may differ from the path asked for: "/notes/42" is
// answered by "/index.html".
struct Resolution {
  std::string url;
  std::string key;
  std::string content_type;
};

class AssetResolution : public testing::TestWithParam<Resolution> {};

TEST_P(AssetResolution, AnswersTheFileThatServesTheRequest) {
  const auto& [url, key, content_type] = GetParam();
  auto served = resolve_asset(table(), url);
  ASSERT_TRUE(served) << served.error();
  EXPECT_EQ(served->key, key);
  EXPECT_EQ(served->content_type, content_type);
  EXPECT_EQ(served->bytes, read_fixture(kFixtureRoot / key.substr(1)));
}

// The rows fix which file wins: the exact path, "/about" with ".html" added, "/docs/" with its own
// index.html, and otherwise the root's index page. Query and fragment play no part in the choice,
// and the content type follows the file served, not the request.
INSTANTIATE_TEST_SUITE_P(
    Requests, AssetResolution,
    testing::Values(
        Resolution{"velka-app://localhost", "/index.html", "text/html"},
        Resolution{"velka-app://localhost/", "/index.html", "text/html"},
        Resolution{"velka-app://localhost/index.html", "/index.html", "text/html"},
        Resolution{"velka-app://localhost/index.html?velka-window=info-toast", "/index.html",
                   "text/html"},
        // Routes of the single page have no file.
        Resolution{"velka-app://localhost/notes/42", "/index.html", "text/html"},
        Resolution{"velka-app://localhost/settings/", "/index.html", "text/html"},
        Resolution{"velka-app://localhost/assets/index-Fx1.js", "/assets/index-Fx1.js",
                   "text/javascript"},
        Resolution{"velka-app://localhost/assets/index-Fx1.css#top", "/assets/index-Fx1.css",
                   "text/css"},
        Resolution{"velka-app://localhost/brand/fonts/lt-wave/LTWave-Regular.woff2?v=20260730",
                   "/brand/fonts/lt-wave/LTWave-Regular.woff2", "font/woff2"},
        Resolution{"velka-app://localhost/brand/assets/mark/primary%20dark.svg",
                   "/brand/assets/mark/primary dark.svg", "image/svg+xml"},
        Resolution{"velka-app://localhost/brand/assets/caf%C3%A9.txt", "/brand/assets/café.txt",
                   "text/plain"},
        Resolution{"velka-app://localhost//brand/./assets/manifest.json",
                   "/brand/assets/manifest.json", "application/json"},
        Resolution{"velka-app://localhost/logo.png", "/logo.png", "image/png"},
        Resolution{"velka-app://localhost/about", "/about.html", "text/html"},
        Resolution{"velka-app://localhost/docs/", "/docs/index.html", "text/html"},
        Resolution{"/assets/index-Fx1.js?import", "/assets/index-Fx1.js", "text/javascript"},
        // An escaped "/" separates parts like a plain one.
        Resolution{"velka-app://localhost/brand%2Fassets%2Fmanifest.json",
                   "/brand/assets/manifest.json", "application/json"},
        // Invalid UTF-8 becomes a replacement character and finds nothing.
        Resolution{"velka-app://localhost/caf%E9.txt", "/index.html", "text/html"}));

struct Decoding {
  std::string escaped;
  std::string plain;
};

class PercentDecoding : public testing::TestWithParam<Decoding> {};

TEST_P(PercentDecoding, DecodesEscapesAndReplacesInvalidUtf8) {
  EXPECT_EQ(percent_decode_lossy(GetParam().escaped), GetParam().plain);
}

// A malformed escape such as "%zz" or a lone "%" stays as written. The bytes EF BF BD are U+FFFD
// in UTF-8. C0 can never start a sequence and AF cannot stand alone, so "%C0%AF" gives two
// replacements.
INSTANTIATE_TEST_SUITE_P(
    Texts, PercentDecoding,
    testing::Values(Decoding{"a%20b", "a b"}, Decoding{"%C3%a9", "é"},
                    Decoding{"%F0%9F%8E%99", "\xF0\x9F\x8E\x99"}, Decoding{"%zz%2", "%zz%2"},
                    Decoding{"%", "%"}, Decoding{"%FF", "\xEF\xBF\xBD"},
                    // A truncated sequence is one replacement; the byte after it stays.
                    Decoding{"%E2%82x", "\xEF\xBF\xBDx"},
                    // An encoded surrogate is three replacements.
                    Decoding{"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
                    Decoding{"%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"}));

// Empty parts and "." vanish, while ".." stays as an ordinary part and is not resolved against the
// one before it.
TEST(AssetKeys, JoinThePartsOfAPath) {
  EXPECT_EQ(asset_key("index.html"), "/index.html");
  EXPECT_EQ(asset_key("a//b/./c"), "/a/b/c");
  EXPECT_EQ(asset_key("a/../b"), "/a/../b");
  EXPECT_EQ(asset_key(""), "/");
}

// Only the extension of the last part counts, in any case: ".SVG" works like ".svg", while the dot
// in "/a.json/file" belongs to a directory and leaves the general type.
TEST(ContentTypes, FollowTheExtension) {
  EXPECT_EQ(content_type_for("/assets/index-DESGNIJg.js"), "text/javascript");
  EXPECT_EQ(content_type_for("/brand/assets/mark/primary-dark.SVG"), "image/svg+xml");
  EXPECT_EQ(content_type_for("/brand/assets/manifest.json"), "application/json");
  EXPECT_EQ(content_type_for("/a.json/file"), "application/octet-stream");
  EXPECT_EQ(content_type_for("/LICENSE"), "application/octet-stream");
}

}  // namespace
}  // namespace velka::framework
