/*
 * Turns a requested address into the bytes and content type of an embedded file. resolve_asset
 * cuts the address down to its path, decodes it once, and tries a short list of table keys until
 * one yields data. Cutting comes before decoding, so an escaped "?" or "#" stays part of the file
 * name. app_url works the other way: it builds addresses under the origin and refuses those with
 * another scheme. No state is kept between calls.
 */
#include "framework/asset_protocol.h"

#include <fmt/format.h>

#include <array>
#include <optional>
#include <utility>

#include "base/utf8.h"
#include "framework/context.h"

namespace velka::framework {

namespace {

std::optional<int> hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// The address without its query, fragment and the origin of the application's scheme.
std::string_view path_of(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  if (const auto scheme_end = url.find("://"); scheme_end != std::string_view::npos) {
    const auto path_start = url.find('/', scheme_end + 3);
    url = path_start == std::string_view::npos ? std::string_view{} : url.substr(path_start);
  }
  return url;
}

}  // namespace

// Escapes are collected as raw bytes and checked as UTF-8 only at the end, because one character
// may span several of them, as "%C3%A9" does. "%41" gives 4 * 16 + 1 = 65, the letter "A". A
// cut-off or non-hex escape such as "%4" or "%zz" is kept as written.
std::string percent_decode_lossy(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const auto high = hex_value(text[i + 1]);
      const auto low = hex_value(text[i + 2]);
      if (high && low) {
        bytes.push_back(static_cast<char>(*high * 16 + *low));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  return base::utf8_lossy(bytes);
}

// Empty and "." parts drop out, so "a//./b" becomes "/a/b", while ".." is kept like an ordinary
// name and not resolved.
std::string asset_key(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  while (start <= path.size()) {
    auto end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") {
      key.push_back('/');
      key.append(part);
    }
    start = end + 1;
  }
  return key.empty() ? "/" : key;
}

bool is_app_address(std::string_view url) {
  if (!url.starts_with(kAppOrigin)) return false;
  const std::string_view rest = url.substr(kAppOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

std::expected<std::string, std::string> app_url(std::string_view url) {
  if (is_app_address(url)) {
    return url.size() == kAppOrigin.size() || url[kAppOrigin.size()] != '/'
               ? fmt::format("{}/{}", kAppOrigin, url.substr(kAppOrigin.size()))
               : std::string(url);
  }
  const auto scheme_end = url.find(':');
  const auto scheme_char = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  };
  // A colon marks a scheme only when a letter starts the text and scheme characters alone precede
  // the colon, so "mailto:x" is refused while "notes?t=1:2" is still a path.
  if (scheme_end != std::string_view::npos && scheme_end > 0 &&
      std::isalpha(static_cast<unsigned char>(url.front())) &&
      std::all_of(url.begin(), url.begin() + scheme_end, scheme_char)) {
    return std::unexpected(fmt::format("{} is not an address of the application's pages", url));
  }
  if (url.starts_with('/')) url.remove_prefix(1);
  return fmt::format("{}/{}", kAppOrigin, url);
}

std::string_view content_type_for(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 20> kTypes{{
      {".html", "text/html"},        {".js", "text/javascript"},
      {".mjs", "text/javascript"},   {".css", "text/css"},
      {".json", "application/json"}, {".webmanifest", "application/manifest+json"},
      {".map", "application/json"},  {".svg", "image/svg+xml"},
      {".png", "image/png"},         {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},       {".gif", "image/gif"},
      {".webp", "image/webp"},       {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},      {".woff", "font/woff"},
      {".ttf", "font/ttf"},          {".wasm", "application/wasm"},
      {".txt", "text/plain"},        {".mp3", "audio/mpeg"},
  }};
  const auto slash = key.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? key : key.substr(slash + 1);
  const auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    const std::string_view extension = name.substr(dot);
    for (const auto& [known, type] : kTypes) {
      // Only the requested extension is lower-cased, so the entries of kTypes must be written in
      // lower case.
      if (extension.size() == known.size() &&
          std::equal(extension.begin(), extension.end(), known.begin(),
                     [](char a, char b) { return std::tolower(a) == b; })) {
        return type;
      }
    }
  }
  return "application/octet-stream";
}

std::expected<ServedAsset, std::string> resolve_asset(const EmbeddedAssetTable& table,
                                                      std::string_view url) {
  std::string_view raw = path_of(url);
  if (raw.ends_with('/')) raw.remove_suffix(1);
  std::string path = percent_decode_lossy(raw);
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }
  // For "/notes/" the keys are "/notes", "/notes.html", "/notes/index.html" and "/index.html", in
  // that order. An entry that fails to decompress counts as missing, and the next key is tried.
  for (const std::string& key : {asset_key(path), asset_key(path + ".html"),
                                 asset_key(path + "/index.html"), std::string("/index.html")}) {
    if (auto bytes = table.get(key)) {
      return ServedAsset{key, std::move(*bytes), std::string(content_type_for(key))};
    }
  }
  return std::unexpected(fmt::format("asset not found: {}", path));
}

}  // namespace velka::framework
