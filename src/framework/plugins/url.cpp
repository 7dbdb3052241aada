/*
 * Parses an absolute URL and rebuilds it in one normalised spelling, so that inputs differing only
 * in scheme case, dot segments, a default port or unescaped characters give the same href.
 * parse_absolute_url cleans the input, splits off the scheme, then the fragment and the query, and
 * hands the rest to parse_authority and normalise_path or escapes it as one opaque text. A bad
 * host or port travels up as an empty optional and fails the whole parse. No state is kept between
 * calls.
 */
#include "framework/plugins/url.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <vector>

namespace velka::framework::plugins {

namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string to_lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), lower);
  return out;
}

enum class EncodeSet { kC0Control, kFragment, kQuery, kSpecialQuery, kPath, kUserinfo };

// Controls, 0x7f and non-ASCII bytes are escaped in every set; the switch adds the printable
// characters special to the given part. '%' is in no set, so an escape already in the input stays
// as it is: "%20" does not turn into "%2520".
bool needs_encoding(unsigned char c, EncodeSet set) {
  if (c < 0x20 || c > 0x7e) return true;
  const std::string_view extra = [set] {
    switch (set) {
      case EncodeSet::kC0Control:
        return std::string_view{};
      case EncodeSet::kFragment:
        return std::string_view{" \"<>`"};
      case EncodeSet::kQuery:
        return std::string_view{" \"#<>"};
      case EncodeSet::kSpecialQuery:
        return std::string_view{" \"#<>'"};
      case EncodeSet::kPath:
        return std::string_view{" \"#<>?`{}"};
      case EncodeSet::kUserinfo:
        return std::string_view{" \"#<>?`{}/:;=@[\\]^|"};
    }
    return std::string_view{};
  }();
  return extra.find(static_cast<char>(c)) != std::string_view::npos;
}

std::string percent_encode(std::string_view text, EncodeSet set) {
  static constexpr std::array<char, 16> kHex{'0', '1', '2', '3', '4', '5', '6', '7',
                                             '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
  std::string out;
  for (const char ch : text) {
    // A plain char may be signed; without the cast a UTF-8 byte could give a negative table index.
    // 0xC3 becomes "%C3": 0xC3 >> 4 is 12, the digit 'C', and the low half is 3.
    const auto c = static_cast<unsigned char>(ch);
    if (needs_encoding(c, set)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else {
      out += ch;
    }
  }
  return out;
}

// A '%' not followed by two hex digits is copied as it stands. Decoding is a single pass: "%2541"
// gives "%41", not "A".
std::string percent_decode(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      unsigned value = 0;
      auto [end, error] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
      if (error == std::errc{} && end == text.data() + i + 3) {
        out += static_cast<char>(value);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// The optional counts as true when the scheme has a default port; file has none and is named
// apart. The answer decides whether a backslash counts as a slash and which host and query rules
// apply.
bool is_special(std::string_view scheme) { return default_port(scheme) || scheme == "file"; }

bool is_single_dot(std::string_view segment) {
  return segment == "." || to_lower(segment) == "%2e";
}

// Escaped dots count as dots, in either case; otherwise "/a/%2E%2e/b" would keep a parent step
// that a later decoder could apply.
bool is_double_dot(std::string_view segment) {
  const std::string s = to_lower(segment);
  return s == ".." || s == ".%2e" || s == "%2e." || s == "%2e%2e";
}

// The path's segments with "." and ".." applied.
std::string normalise_path(std::string_view path, bool special) {
  if (path.empty()) return {};
  std::vector<std::string> segments;
  std::size_t start = path[0] == '/' || (special && path[0] == '\\') ? 1 : 0;
  while (true) {
    std::size_t end = start;
    while (end < path.size() && path[end] != '/' && !(special && path[end] == '\\')) ++end;
    const std::string_view segment = path.substr(start, end - start);
    const bool last = end >= path.size();
    if (is_double_dot(segment)) {
      // At the root there is nothing to remove, so "/../a" becomes "/a".
      if (!segments.empty()) segments.pop_back();
      // The empty last segment keeps the trailing slash: "/a/b/.." pops b, adds the empty one and
      // comes out as "/a/".
      if (last) segments.emplace_back();
    } else if (is_single_dot(segment)) {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(percent_encode(segment, EncodeSet::kPath));
    }
    if (last) break;
    start = end + 1;
  }
  std::string out;
  for (const auto& segment : segments) out += "/" + segment;
  return out;
}

bool forbidden_host_char(char c) {
  static constexpr std::string_view kForbidden{" #/:<>?@[\\]^|"};
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7f || kForbidden.find(c) != std::string_view::npos;
}

std::optional<std::string> parse_host(std::string_view host, std::string_view scheme) {
  if (!host.empty() && host.front() == '[') {
    if (host.size() < 3 || host.back() != ']') return std::nullopt;
    const auto inner = host.substr(1, host.size() - 2);
    const bool valid = std::ranges::all_of(inner, [](char c) {
      return is_digit(c) || (lower(c) >= 'a' && lower(c) <= 'f') || c == ':' || c == '.';
    });
    if (!valid) return std::nullopt;
    return to_lower(host);
  }
  if (!is_special(scheme)) {
    if (std::ranges::any_of(host, forbidden_host_char)) return std::nullopt;
    // The check above has already refused controls, so what gets escaped here is 0x80 and up;
    // letters keep their case.
    return percent_encode(host, EncodeSet::kC0Control);
  }
  // Decoding comes before the check so that an escaped delimiter is caught: "a%2Fb" decodes to
  // "a/b" and is refused. A '%' still there after decoding is refused too.
  const std::string decoded = percent_decode(host);
  if (decoded.empty() && scheme != "file") return std::nullopt;
  const bool valid = std::ranges::none_of(decoded, [](char c) {
    return static_cast<unsigned char>(c) > 0x7e || forbidden_host_char(c) || c == '%';
  });
  if (!valid) return std::nullopt;
  return to_lower(decoded);
}

struct Authority {
  std::string text;  // userinfo@host:port as serialised
};

std::optional<Authority> parse_authority(std::string_view authority, std::string_view scheme) {
  std::string userinfo;
  // The last '@' ends the userinfo, so "a@b@host" has the user "a%40b" and the host "host".
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view info = authority.substr(0, at);
    const auto colon = info.find(':');
    const std::string user = percent_encode(info.substr(0, colon), EncodeSet::kUserinfo);
    const std::string pass = colon == std::string_view::npos
                                 ? std::string{}
                                 : percent_encode(info.substr(colon + 1), EncodeSet::kUserinfo);
    // An empty password loses its colon ("user:@" becomes "user@"), and an empty pair loses the
    // '@' as well.
    if (!user.empty() || !pass.empty()) userinfo = user + (pass.empty() ? "" : ":" + pass) + "@";
    authority = authority.substr(at + 1);
  }
  std::string_view host = authority;
  std::string_view port;
  // The port's colon is looked for from the closing bracket on, because an IPv6 address has colons
  // of its own: in "[::1]:8080" the search starts at 4 and finds 5. Without a bracket it starts at
  // 0; an unclosed one fails.
  const std::size_t bracket_end = authority.starts_with('[') ? authority.find(']') : 0;
  if (bracket_end == std::string_view::npos) return std::nullopt;
  if (const auto colon = authority.find(':', bracket_end); colon != std::string_view::npos) {
    host = authority.substr(0, colon);
    port = authority.substr(colon + 1);
  }
  auto parsed_host = parse_host(host, scheme);
  if (!parsed_host) return std::nullopt;
  std::string text = userinfo + *parsed_host;
  if (!port.empty()) {
    if (!std::ranges::all_of(port, is_digit)) return std::nullopt;
    unsigned long value = 0;
    auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    if (error != std::errc{} || value > 65535) return std::nullopt;
    // Printing the number drops leading zeros, so "0443" on https counts as the default and
    // vanishes. A scheme without a default port compares unequal to any number and keeps its port.
    if (default_port(scheme) != value) text += ":" + std::to_string(value);
  }
  return Authority{std::move(text)};
}

// The input with surrounding C0 controls and spaces removed, and every tab and newline dropped.
std::string cleaned(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
  std::string out;
  for (const char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

}  // namespace

std::optional<Url> parse_absolute_url(std::string_view input) {
  const std::string text = cleaned(input);
  const auto colon = text.find(':');
  if (colon == std::string::npos || colon == 0 || !is_alpha(text[0])) return std::nullopt;
  const bool scheme_valid = std::all_of(text.begin(), text.begin() + colon, [](char c) {
    return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.';
  });
  if (!scheme_valid) return std::nullopt;
  const std::string scheme = to_lower(std::string_view(text).substr(0, colon));
  const bool special = is_special(scheme);
  std::string_view rest = std::string_view(text).substr(colon + 1);

  std::optional<std::string_view> fragment;
  // The fragment is cut first, as a '?' after the '#' belongs to it: "p?q#f?g" has the query "q"
  // and the fragment "f?g".
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
    fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  std::optional<std::string_view> query;
  if (const auto question = rest.find('?'); question != std::string_view::npos) {
    query = rest.substr(question + 1);
    rest = rest.substr(0, question);
  }

  std::optional<Authority> authority;
  std::string path;
  const auto is_slash = [special](char c) { return c == '/' || (special && c == '\\'); };
  if (special || rest.starts_with("//")) {
    std::size_t start = 0;
    if (special) {
      while (start < rest.size() && is_slash(rest[start])) ++start;
    } else {
      start = 2;
    }
    std::size_t end = start;
    while (end < rest.size() && !is_slash(rest[end])) ++end;
    authority = parse_authority(rest.substr(start, end - start), scheme);
    if (!authority) return std::nullopt;
    path = normalise_path(rest.substr(end), special);
    if (special && path.empty()) path = "/";
  } else if (rest.starts_with('/')) {
    path = normalise_path(rest, false);
  } else {
    path = percent_encode(rest, EncodeSet::kC0Control);
  }

  std::string href = scheme + ":";
  if (authority) {
    href += "//" + authority->text;
  } else if (path.starts_with("//")) {
    // Dot segments can leave a path that begins with two slashes: "foo:/a/..//b" normalises to
    // "//b". The "/." keeps "b" from being read as a host when the href is parsed again.
    href += "/.";
  }
  href += path;
  if (query) {
    href += "?" + percent_encode(*query, special ? EncodeSet::kSpecialQuery : EncodeSet::kQuery);
  }
  if (fragment) href += "#" + percent_encode(*fragment, EncodeSet::kFragment);
  return Url{scheme, std::move(href)};
}

}  // namespace velka::framework::plugins
