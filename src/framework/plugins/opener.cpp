/*
 * Decides whether a window may open a URL and passes permitted ones to the launcher. The command
 * and the window link handler both go through open_url_for, which asks the access table for a
 * grant, parses the URL and matches the result against the granted scopes. They differ in how a
 * refusal ends: the command rejects its call, the link handler writes to stderr.
 */
#include "framework/plugins/opener.h"

#include <fmt/format.h>

#include <algorithm>

#include "framework/plugins/spawn.h"
#include "framework/plugins/url.h"

namespace velka::framework::plugins {

namespace {

constexpr std::string_view kOpenUrl = "plugin:opener|open_url";

bool any_url_matches(const std::vector<nlohmann::json>& entries, std::string_view url) {
  for (const auto& entry : entries) {
    // An entry without a string "url" matches nothing, in the deny list as well as in the allow
    // list.
    if (entry.is_object() && entry.contains("url") && entry["url"].is_string() &&
        glob_match(entry["url"].get<std::string>(), url)) {
      return true;
    }
  }
  return false;
}

}  // namespace

Scope default_opener_scope() {
  Scope scope;
  for (const char* pattern : {"mailto:*", "tel:*", "http://*", "https://*"}) {
    scope.allow.push_back(nlohmann::json::object({{"url", pattern}}));
  }
  return scope;
}

// A denial in any scope wins over an allowance in another, whatever their order, and a URL that no
// pattern matches is refused.
bool url_allowed(const std::vector<const Scope*>& scopes, std::string_view url) {
  bool allowed = false;
  for (const Scope* scope : scopes) {
    if (any_url_matches(scope->deny, url)) return false;
    // The loop goes on after a match, because a later scope may still deny the URL.
    allowed = allowed || any_url_matches(scope->allow, url);
  }
  return allowed;
}

UrlLauncher xdg_open_launcher() {
  return [](const std::string& url) -> std::expected<void, std::string> {
    // Looked up at each launch, so a change on PATH counts without a restart.
    const auto program = find_on_path("xdg-open");
    if (!program) return std::unexpected("xdg-open is not installed");
    return spawn_detached(*program, {url});
  };
}

std::expected<void, std::string> open_url_for(const std::shared_ptr<const AccessTable>& access,
                                              const UrlLauncher& launcher, const std::string& label,
                                              const std::string& url) {
  CommandGrant grant{Scope{}, default_opener_scope()};
  if (access) {
    auto granted = access->authorize(kOpenUrl, label);
    if (!granted) return std::unexpected(granted.error());
    // The grant replaces both scopes, so the default patterns do not widen what a table allows.
    grant = std::move(*granted);
  }
  const auto parsed = parse_absolute_url(url);
  // Matching and launching use the same parsed `href`, so the string that was checked is the
  // string that is opened; the error quotes the page's own text.
  if (!parsed || !url_allowed({&grant.command_scope, &grant.global_scope}, parsed->href)) {
    return std::unexpected("Not allowed to open url " + url);
  }
  return launcher(parsed->href);
}

std::expected<void, std::string> OpenerPlugin::initialize(const AppHandle& app,
                                                          const nlohmann::json&) {
  app.register_plugin_command(std::string(kOpenUrl), [launcher = launcher_](const AppHandle& app,
                                                                            CommandCall call) {
    const auto* args = std::get_if<nlohmann::json>(&call.body);
    if (args == nullptr || !args->is_object() || !args->contains("url") ||
        !(*args)["url"].is_string()) {
      return void(call.responder.reject("invalid args `url` for command `open_url`: missing url"));
    }
    auto opened = open_url_for(app.context().access, launcher, call.window_label,
                               (*args)["url"].get<std::string>());
    if (!opened) return void(call.responder.reject(opened.error()));
    call.responder.respond(JsonAnswer{"null"});
  });

  app.windows().set_url_opener([access = app.context().access, launcher = launcher_](
                                   const std::string& label, const std::string& url) {
    // Links of other schemes stop here and never reach the access table or the launcher.
    const bool link_scheme = std::ranges::any_of(
        kLinkClickSchemes, [&url](std::string_view scheme) { return url.starts_with(scheme); });
    auto opened = link_scheme ? open_url_for(access, launcher, label, url)
                              : std::unexpected("not a web, mail or phone link");
    if (!opened)
      fmt::print(stderr, "[Window] {}: did not open {}: {}\n", label, url, opened.error());
  });
  return {};
}

}  // namespace velka::framework::plugins
