// The access table that guards framework and plug-in commands: a capability (window-label
// patterns and permission identifiers) resolved against the permission manifests into the allowed
// commands, each with the window patterns that may call it and an optional scope.
#pragma once

#include <expected>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velka::framework {

// Allowed and denied entries of a scope; plug-ins interpret the entries (URL patterns, programs).
struct Scope {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
  bool operator==(const Scope&) const = default;
};

// What a permitted call runs with.
struct CommandGrant {
  Scope command_scope;  // union of the scopes of the matching entries that carry one
  Scope global_scope;   // the scope the command's plug-in grants all of its commands
};

// A glob over the whole text: "*" matches any run of characters ("/" included); everything else
// matches itself.
bool glob_match(std::string_view pattern, std::string_view text);

// "plugin:" + group without the "core:" prefix + "|" + command: "plugin:window|close".
std::string command_key(std::string_view group, std::string_view command);

class AccessTable {
 public:
  struct Entry {
    std::vector<std::string> windows;  // label patterns
    std::optional<Scope> scope;
  };

  // Resolves a capability written as JSON: {"windows": [patterns], "permissions": [identifier or
  // {"identifier", "allow", "deny"}]} against the built-in permission manifests.
  static std::expected<AccessTable, std::string> from_capability(std::string_view json_text);

  // Whether a page of window `label` may call `key`; the refusal text otherwise.
  std::expected<CommandGrant, std::string> authorize(std::string_view key,
                                                     std::string_view label) const;

  const std::map<std::string, std::vector<Entry>, std::less<>>& commands() const {
    return commands_;
  }
  // The global scope of a permission group ("opener"), empty when none was granted.
  Scope global_scope(std::string_view group) const;

 private:
  std::map<std::string, std::vector<Entry>, std::less<>> commands_;
  std::map<std::string, Scope, std::less<>> global_scopes_;
};

}  // namespace velka::framework
