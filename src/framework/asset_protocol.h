// Serving the embedded asset table as the content of the application's origin: request addresses
// resolve to files, and every unknown path answers the single page index.html.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "framework/assets.h"

namespace velka::framework {

struct ServedAsset {
  std::string key;  // the table key that answered
  std::vector<std::uint8_t> bytes;
  std::string content_type;
};

// The file that answers a request for `url` (an address of the application's scheme, or a path).
// Queries and fragments are ignored, percent-escapes decoded; a path without a file falls back to
// path + ".html", path + "/index.html", then "/index.html". Fails only without an index.html.
std::expected<ServedAsset, std::string> resolve_asset(const EmbeddedAssetTable& table,
                                                      std::string_view url);

// The table key for a decoded request path: "/" and the path's parts joined by "/".
std::string asset_key(std::string_view path);

// The absolute address of a page of the application's origin: a path ("index.html?x=1",
// "/notes") is taken relative to the origin; an absolute address must be of the origin itself.
std::expected<std::string, std::string> app_url(std::string_view url);

// True for addresses of the application's origin ("velka-app://localhost", "...localhost/x").
bool is_app_address(std::string_view url);

// The content type served for a key, from its extension.
std::string_view content_type_for(std::string_view key);

// Decodes percent-escapes; byte sequences that are not valid UTF-8 become U+FFFD.
std::string percent_decode_lossy(std::string_view text);

}  // namespace velka::framework
