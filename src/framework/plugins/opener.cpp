#include "framework/plugins/opener.h"

#include "framework/plugins/spawn.h"
#include "framework/plugins/url.h"

namespace velka::framework::plugins {

namespace {

constexpr std::string_view kOpenUrl = "plugin:opener|open_url";

bool any_url_matches(const std::vector<nlohmann::json>& entries, std::string_view url) {
  for (const auto& entry : entries) {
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

bool url_allowed(const std::vector<const Scope*>& scopes, std::string_view url) {
  bool allowed = false;
  for (const Scope* scope : scopes) {
    if (any_url_matches(scope->deny, url)) return false;
    allowed = allowed || any_url_matches(scope->allow, url);
  }
  return allowed;
}

UrlLauncher xdg_open_launcher() {
  return [](const std::string& url) -> std::expected<void, std::string> {
    const auto program = find_on_path("xdg-open");
    if (!program) return std::unexpected("xdg-open is not installed");
    return spawn_detached(*program, {url});
  };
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
    const std::string url = (*args)["url"].get<std::string>();
    CommandGrant grant{Scope{}, default_opener_scope()};
    if (const auto& access = app.context().access) {
      auto granted = access->authorize(kOpenUrl, call.window_label);
      if (!granted) return void(call.responder.reject(granted.error()));
      grant = std::move(*granted);
    }
    const auto parsed = parse_absolute_url(url);
    if (!parsed || !url_allowed({&grant.command_scope, &grant.global_scope}, parsed->href)) {
      return void(call.responder.reject("Not allowed to open url " + url));
    }
    if (auto opened = launcher(parsed->href); !opened) {
      return void(call.responder.reject(opened.error()));
    }
    call.responder.respond(JsonAnswer{"null"});
  });
  return {};
}

}  // namespace velka::framework::plugins
