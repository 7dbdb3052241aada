#include "lib/app_context.h"

#include <fmt/format.h>

#include <cmath>

#include "config/app_config_json.h"
#include "config/capability_json.h"

namespace velka::lib {

namespace {

using nlohmann::json;

framework::BackgroundThrottling throttling_from(const std::string& text) {
  if (text == "disabled") return framework::BackgroundThrottling::kDisabled;
  if (text == "suspend") return framework::BackgroundThrottling::kSuspend;
  return framework::BackgroundThrottling::kThrottle;
}

template <typename T>
std::optional<T> optional_field(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  return it->get<T>();
}

framework::WindowConfig window_from(const json& w) {
  framework::WindowConfig window;
  window.label = w.at("label").get<std::string>();
  window.url = w.value("url", window.url);
  window.title = w.value("title", window.title);
  window.width = w.value("width", window.width);
  window.height = w.value("height", window.height);
  window.min_width = optional_field<double>(w, "minWidth");
  window.min_height = optional_field<double>(w, "minHeight");
  window.x = optional_field<double>(w, "x");
  window.y = optional_field<double>(w, "y");
  window.drag_drop_enabled = w.value("dragDropEnabled", window.drag_drop_enabled);
  window.background_throttling = throttling_from(w.value("backgroundThrottling", "throttle"));
  return window;
}

framework::AppConfig config_from(const json& root) {
  framework::AppConfig config;
  config.product_name = root.at("productName").get<std::string>();
  config.version = root.at("version").get<std::string>();
  config.identifier = root.at("identifier").get<std::string>();
  for (const auto& w : root.at("app").at("windows")) config.windows.push_back(window_from(w));
  const json& security = root.at("app").at("security");
  config.security.content_security_policy = optional_field<std::string>(security, "csp");
  config.security.asset_protocol = security.value("assetProtocol", false);
  config.build.dev_url = root.at("build").at("devUrl").get<std::string>();
  config.build.frontend_dist = root.at("build").at("frontendDist").get<std::string>();
  config.bundle_icons = root.at("bundle").at("icon").get<std::vector<std::string>>();
  config.external_bin = root.at("bundle").at("externalBin").get<std::vector<std::string>>();
  for (const auto& [name, settings] : root.at("plugins").items()) config.plugins[name] = settings;
  return config;
}

}  // namespace

framework::Image brand_window_icon() {
  constexpr std::uint32_t kSide = 32;
  framework::Image icon{kSide, kSide, std::vector<std::uint8_t>(kSide * kSide * 4)};
  // A teal ring with a bar through it, on a near-black square.
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      const double dx = x + 0.5 - kSide / 2.0;
      const double dy = y + 0.5 - kSide / 2.0;
      const double r = std::hypot(dx, dy);
      const bool ring = r > 8.5 && r < 12.0;
      const bool bar = std::abs(dx) < 1.6 && std::abs(dy) < 6.5;
      std::uint8_t* px = &icon.rgba[(y * kSide + x) * 4];
      if (ring || bar) {
        px[0] = 0x2d, px[1] = 0xd4, px[2] = 0xbf;
      } else {
        px[0] = 0x11, px[1] = 0x18, px[2] = 0x27;
      }
      px[3] = 0xff;
    }
  }
  return icon;
}

std::expected<framework::Context, std::string> build_app_context(
    std::shared_ptr<const framework::EmbeddedAssetTable> assets) {
  try {
    const json root = json::parse(config::kAppConfigJson);
    framework::Context context;
    context.config = config_from(root);
    auto version = framework::SemVer::parse(context.config.version);
    if (!version) return std::unexpected(version.error());
    context.package = {context.config.product_name, *version};
    context.default_window_icon = brand_window_icon();
    context.assets = std::move(assets);
    auto access = framework::AccessTable::from_capability(config::kCapabilityJson);
    if (!access) return std::unexpected(fmt::format("malformed capability: {}", access.error()));
    context.access = std::make_shared<const framework::AccessTable>(std::move(*access));
    return context;
  } catch (const json::exception& e) {
    return std::unexpected(fmt::format("malformed built-in configuration: {}", e.what()));
  }
}

}  // namespace velka::lib
