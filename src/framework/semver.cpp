/*
 * Turns version text into three numbers and an optional pre-release part, prints that back and
 * orders two versions.
 */
#include "framework/semver.h"

#include <fmt/format.h>

#include <charconv>

namespace velka::framework {

namespace {

std::expected<std::uint64_t, std::string> parse_number(std::string_view part,
                                                       std::string_view text) {
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  // Overflow shows in ec and trailing junk in end; a leading zero is refused, so "01" fails while
  // "0" passes.
  if (part.empty() || ec != std::errc() || end != part.data() + part.size() ||
      (part.size() > 1 && part.front() == '0')) {
    return std::unexpected(fmt::format("invalid version `{}`", text));
  }
  return value;
}

}  // namespace

std::expected<SemVer, std::string> SemVer::parse(std::string_view text) {
  // Build metadata goes first, since it may hold a dash itself: "1.2.3+a-b" has no pre-release.
  std::string_view core = text.substr(0, text.find('+'));
  SemVer version;
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    version.pre = std::string(core.substr(dash + 1));
    core = core.substr(0, dash);
    if (version.pre.empty()) return std::unexpected(fmt::format("invalid version `{}`", text));
  }
  std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
  for (int i = 0; i < 3; ++i) {
    auto dot = core.find('.');
    if ((i < 2) != (dot != std::string_view::npos)) {
      return std::unexpected(fmt::format("invalid version `{}`", text));
    }
    auto number = parse_number(core.substr(0, dot), text);
    if (!number) return std::unexpected(number.error());
    *fields[i] = *number;
    core = i < 2 ? core.substr(dot + 1) : std::string_view{};
  }
  return version;
}

std::string SemVer::to_string() const {
  return pre.empty() ? fmt::format("{}.{}.{}", major, minor, patch)
                     : fmt::format("{}.{}.{}-{}", major, minor, patch, pre);
}

std::strong_ordering SemVer::operator<=>(const SemVer& other) const {
  if (auto c = std::tie(major, minor, patch) <=> std::tie(other.major, other.minor, other.patch);
      c != 0) {
    return c;
  }
  // false orders before true, so the side with pre-release text is the lower: 1.0.0-rc comes
  // before 1.0.0. Two plain versions compare equal here.
  if (pre.empty() || other.pre.empty()) return pre.empty() <=> other.pre.empty();
  return pre <=> other.pre;
}

}  // namespace velka::framework
