// Absolute URLs in the serialisation of the WHATWG URL standard, for the schemes the plug-ins see
// (deep links, links the opener hands to the system).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velka::framework::plugins {

struct Url {
  std::string scheme;  // lower case, without the colon
  std::string href;    // the whole URL, normalised
};

// `text` parsed as an absolute URL; nothing when it is not one. Hosts outside ASCII are not
// accepted (no IDNA).
std::optional<Url> parse_absolute_url(std::string_view text);

}  // namespace velka::framework::plugins
