// The URL opener: hands a page's link to the system's default handler, within the URL scope the
// access table grants.
#pragma once

#include <array>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/app.h"
#include "framework/capability.h"

namespace velka::framework::plugins {

// The link-click rule of the page bridge: a page's link click that leaves the web view goes to
// "plugin:opener|open_url" only for these schemes.
inline constexpr std::array<std::string_view, 4> kLinkClickSchemes{
    "http:", "https:", "mailto:", "tel:"};

// The opener's scope for all of its commands when no access table grants one.
Scope default_opener_scope();

// Whether `url` matches an allowed "url" pattern of `scopes` and no denied one.
bool url_allowed(const std::vector<const Scope*>& scopes, std::string_view url);

// Opens a URL with the system's default handler; fails when nothing could be started.
using UrlLauncher = std::function<std::expected<void, std::string>(const std::string& url)>;

// xdg-open, started without a shell.
UrlLauncher xdg_open_launcher();

// Opens `url` for a page of window `label` when the access table lets that window open URLs and
// the URL lies within the opener's scope (without a table: the opener's own scope); otherwise
// fails with "Not allowed to open url " + url or the table's refusal.
std::expected<void, std::string> open_url_for(const std::shared_ptr<const AccessTable>& access,
                                              const UrlLauncher& launcher, const std::string& label,
                                              const std::string& url);

// "plugin:opener|open_url" {url}: refused with "Not allowed to open url " + url outside the scope.
// Also takes the links that pages open outside their web view (target "_blank"): those of the
// link-click schemes open as open_url would; others are logged and dropped.
class OpenerPlugin final : public Plugin {
 public:
  explicit OpenerPlugin(UrlLauncher launcher = xdg_open_launcher())
      : launcher_(std::move(launcher)) {}
  std::string name() const override { return "opener"; }
  std::expected<void, std::string> initialize(const AppHandle& app,
                                              const nlohmann::json& settings) override;

 private:
  UrlLauncher launcher_;
};

}  // namespace velka::framework::plugins
