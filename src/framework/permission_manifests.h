// The permission manifests that the framework and its plug-ins publish: per permission group its
// commands (each with an "allow-" and a "deny-" permission), its default set and its scope-only
// permissions.
#pragma once

#include <span>
#include <string_view>
#include <vector>

namespace velka::framework {

// A permission that grants no command but adds entries to its group's global scope.
struct ScopePermission {
  std::string_view name;        // "allow-default-urls"
  std::string_view allow_json;  // JSON array of the allowed entries
};

struct PermissionGroup {
  std::string_view name;  // "core:window", "opener"
  std::vector<std::string_view> commands;
  // The group's "default" set: commands it allows, scope permissions it grants, and the default
  // sets of other groups ("core:default" names the nine core groups' sets).
  std::vector<std::string_view> default_commands;
  std::vector<std::string_view> default_scopes;
  std::vector<std::string_view> default_includes;
  std::vector<ScopePermission> scope_permissions;
};

std::span<const PermissionGroup> permission_manifests();

}  // namespace velka::framework
