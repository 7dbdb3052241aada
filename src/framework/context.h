// The application context: configuration, package information, window icon, embedded pages.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "framework/assets.h"
#include "framework/capability.h"
#include "framework/semver.h"
#include "framework/window.h"

namespace velka::framework {

// The scheme and origin the application's own pages are served from.
inline constexpr std::string_view kAppScheme = "velka-app";
inline constexpr std::string_view kAppOrigin = "velka-app://localhost";

struct SecuritySettings {
  std::optional<std::string> content_security_policy;
  bool asset_protocol = false;
};

struct BuildSettings {
  std::string dev_url;
  std::string frontend_dist;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  SecuritySettings security;
  BuildSettings build;
  std::vector<std::string> bundle_icons;
  std::vector<std::string> external_bin;
  // Plug-in name to its settings.
  std::map<std::string, nlohmann::json> plugins;
};

struct PackageInfo {
  std::string name;
  SemVer version;
};

struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};

struct Context {
  AppConfig config;
  PackageInfo package;
  Image default_window_icon;
  std::shared_ptr<const EmbeddedAssetTable> assets;
  // Guards the framework and plug-in commands; without one they are not guarded.
  std::shared_ptr<const AccessTable> access;
};

}  // namespace velka::framework
