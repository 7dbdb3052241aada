/*
 * Resolves a capability into a table of callable commands and checks calls against it.
 * from_capability expands each permission identifier through the manifests, files the resulting
 * command keys with the capability's window patterns, and removes denied keys at the end.
 * authorize then needs only the finished table: it finds the key, matches the caller's window
 * label and gathers the scopes. Keys must come from command_key on both sides, since they are
 * compared as plain text.
 */
#include "framework/capability.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "framework/permission_manifests.h"

namespace velka::framework {

namespace {

using nlohmann::json;

// What a set of permissions expands to.
struct Expansion {
  std::vector<std::string> allowed;  // command keys
  std::vector<std::string> denied;
  std::map<std::string, Scope, std::less<>> global_scopes;  // by plug-in name
};

// The plug-in part of a group: "core:window" -> "window".
std::string_view plugin_of(std::string_view group) {
  // Group names with and without the "core:" prefix therefore share command keys and global
  // scopes.
  return group.starts_with("core:") ? group.substr(5) : group;
}

std::string snake_case(std::string_view kebab) {
  std::string out(kebab);
  std::ranges::replace(out, '-', '_');
  return out;
}

const PermissionGroup* find_group(std::string_view name) {
  for (const auto& group : permission_manifests()) {
    if (group.name == name) return &group;
  }
  return nullptr;
}

void append(Scope& into, const Scope& from) {
  into.allow.insert(into.allow.end(), from.allow.begin(), from.allow.end());
  into.deny.insert(into.deny.end(), from.deny.begin(), from.deny.end());
}

// Adds what one identifier stands for to `out`, calling itself for the scopes and includes of a
// "default" permission. Those references must not form a cycle, or the recursion would not end. On
// failure `out` may already hold part of the expansion, so the caller has to discard it.
std::expected<void, std::string> expand(std::string_view identifier, Expansion& out) {
  // The last colon splits the text because group names may hold one: "core:window:allow-close" is
  // group "core:window" and permission "allow-close".
  const auto colon = identifier.rfind(':');
  const PermissionGroup* group =
      colon == std::string_view::npos ? nullptr : find_group(identifier.substr(0, colon));
  if (group == nullptr) return std::unexpected(fmt::format("unknown permission {}", identifier));
  const std::string_view permission = identifier.substr(colon + 1);

  if (permission == "default") {
    for (auto command : group->default_commands) {
      out.allowed.push_back(command_key(group->name, command));
    }
    // Default scopes are named relative to their group and get its prefix here; default includes
    // are already full identifiers.
    for (auto scope : group->default_scopes) {
      if (auto done = expand(fmt::format("{}:{}", group->name, scope), out); !done) return done;
    }
    for (auto included : group->default_includes) {
      if (auto done = expand(included, out); !done) return done;
    }
    return {};
  }
  // Scope permissions are looked up before the "allow-" and "deny-" forms, so a scope whose name
  // begins that way wins.
  for (const auto& scoped : group->scope_permissions) {
    if (scoped.name != permission) continue;
    Scope& global = out.global_scopes[std::string(plugin_of(group->name))];
    // This parse throws on malformed text instead of returning an error, so the manifests must
    // hold valid JSON here.
    for (const auto& entry : json::parse(scoped.allow_json)) global.allow.push_back(entry);
    return {};
  }
  const bool allow = permission.starts_with("allow-");
  if (allow || permission.starts_with("deny-")) {
    // Skips the 6 characters of "allow-" or the 5 of "deny-": "allow-set-focus" names the command
    // "set_focus".
    const std::string command = snake_case(permission.substr(allow ? 6 : 5));
    if (std::ranges::find(group->commands, command) != group->commands.end()) {
      (allow ? out.allowed : out.denied).push_back(command_key(group->name, command));
      return {};
    }
  }
  return std::unexpected(fmt::format("unknown permission {}", identifier));
}

std::expected<std::vector<json>, std::string> scope_entries(const json& permission,
                                                            const char* key) {
  auto it = permission.find(key);
  if (it == permission.end()) return std::vector<json>{};
  if (!it->is_array()) return std::unexpected(fmt::format("scope `{}` must be a list", key));
  return it->get<std::vector<json>>();
}

}  // namespace

// Matches greedily and goes back only to the latest "*", letting it swallow one more character
// after each mismatch. For "a*c" and "abcc", the star first takes nothing, then "b", then "bc",
// after which the last "c" fits. An empty pattern matches only an empty text.
bool glob_match(std::string_view pattern, std::string_view text) {
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;  // position after the last "*" seen
  std::size_t star_text = 0;                  // text position that "*" currently ends at
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = ++p;
      star_text = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star;
      t = ++star_text;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string command_key(std::string_view group, std::string_view command) {
  return fmt::format("plugin:{}|{}", plugin_of(group), command);
}

std::expected<AccessTable, std::string> AccessTable::from_capability(std::string_view json_text) {
  // With exceptions switched off, bad JSON yields a discarded value, which is not an object and so
  // gets the same error as a wrong shape.
  const json capability = json::parse(json_text, nullptr, false);
  if (!capability.is_object() || !capability.contains("windows") ||
      !capability["windows"].is_array() || !capability.contains("permissions") ||
      !capability["permissions"].is_array()) {
    return std::unexpected("a capability needs the lists `windows` and `permissions`");
  }
  std::vector<std::string> windows;
  for (const auto& pattern : capability["windows"]) {
    if (!pattern.is_string()) return std::unexpected("window patterns must be texts");
    windows.push_back(pattern.get<std::string>());
  }

  AccessTable table;
  // Denials are collected across the whole list and applied last, so a deny wins wherever it
  // stands in the list. It removes the command for every window pattern but leaves global scopes
  // alone.
  std::set<std::string> denied;
  for (const auto& permission : capability["permissions"]) {
    std::string identifier;
    std::optional<Scope> scope;
    if (permission.is_string()) {
      identifier = permission.get<std::string>();
    } else if (permission.is_object() && permission.contains("identifier") &&
               permission["identifier"].is_string()) {
      identifier = permission["identifier"].get<std::string>();
      auto allow = scope_entries(permission, "allow");
      if (!allow) return std::unexpected(allow.error());
      auto deny = scope_entries(permission, "deny");
      if (!deny) return std::unexpected(deny.error());
      scope = Scope{std::move(*allow), std::move(*deny)};
    } else {
      return std::unexpected("a permission is an identifier or an object with `identifier`");
    }

    Expansion expansion;
    if (auto done = expand(identifier, expansion); !done) return std::unexpected(done.error());
    for (auto& key : expansion.allowed) {
      // A command granted by several permissions gets one entry for each, and each keeps its own
      // scope.
      table.commands_[key].push_back(Entry{windows, scope});
    }
    denied.insert(expansion.denied.begin(), expansion.denied.end());
    for (const auto& [plugin, global] : expansion.global_scopes) {
      append(table.global_scopes_[plugin], global);
    }
  }
  for (const auto& key : denied) table.commands_.erase(key);
  return table;
}

std::expected<CommandGrant, std::string> AccessTable::authorize(std::string_view key,
                                                                std::string_view label) const {
  const auto refused = [key] {
    return std::unexpected(fmt::format("Command {} not allowed by ACL", key));
  };
  // A command without an entry is refused, with the same text as one whose window patterns do not
  // match.
  auto it = commands_.find(key);
  if (it == commands_.end()) return refused();
  CommandGrant grant;
  // Tracked apart from the scope, since a matching entry without a scope still permits the call.
  bool matched = false;
  for (const auto& entry : it->second) {
    const bool window_matches = std::ranges::any_of(
        entry.windows, [label](const std::string& pattern) { return glob_match(pattern, label); });
    if (!window_matches) continue;
    matched = true;
    if (entry.scope) append(grant.command_scope, *entry.scope);
  }
  if (!matched) return refused();
  // For "plugin:window|close" the name starts at 7 and the bar is at 13, so 6 characters,
  // "window", are cut out.
  const auto plugin_start = key.find(':') + 1;
  grant.global_scope = global_scope(key.substr(plugin_start, key.find('|') - plugin_start));
  return grant;
}

Scope AccessTable::global_scope(std::string_view group) const {
  auto it = global_scopes_.find(group);
  return it == global_scopes_.end() ? Scope{} : it->second;
}

}  // namespace velka::framework
