/*
 * Pins what build_app_context gives for a null argument (window, identity, version and plugin
 * settings) and, apart from it, the pixels of brand_window_icon. Each test builds what it needs
 * and shares no state. The expected values are literals, so a change to the configuration has to
 * be repeated here.
 */
#include "lib/app_context.h"

#include <gtest/gtest.h>

namespace velka::lib {
namespace {

TEST(AppContext, MainWindowAndIdentityFromTheBuiltInConfiguration) {
  auto context = build_app_context(nullptr);
  ASSERT_TRUE(context) << context.error();
  const auto& config = context->config;
  EXPECT_EQ(config.product_name, "velka");
  EXPECT_EQ(config.identifier, "com.quillmoor.velka");
  EXPECT_EQ(context->package.version.to_string(), "0.1.28");
  ASSERT_EQ(config.windows.size(), 1u);
  const auto& main = config.windows.front();
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, "index.html");
  EXPECT_EQ(main.title, "");
  EXPECT_EQ(main.width, 450);
  EXPECT_EQ(main.height, 800);
  EXPECT_EQ(main.min_width, 320);
  EXPECT_EQ(main.min_height, 400);
  EXPECT_FALSE(main.drag_drop_enabled);
  EXPECT_EQ(main.background_throttling, framework::BackgroundThrottling::kDisabled);
  EXPECT_TRUE(main.visible && main.resizable && main.decorations && !main.transparent);
  EXPECT_FALSE(config.security.content_security_policy);
  EXPECT_EQ(config.external_bin, std::vector<std::string>{"binaries/ffmpeg"});
}

TEST(AppContext, PluginSettingsForDeepLinksAndTheUpdater) {
  auto context = build_app_context(nullptr);
  ASSERT_TRUE(context);
  const auto& plugins = context->config.plugins;
  EXPECT_EQ(plugins.at("deep-link"), nlohmann::json::parse(R"({"desktop":{"schemes":["velka"]}})"));
  const auto& updater = plugins.at("updater");
  // Fatal, because the [0] below needs an element to be there.
  ASSERT_EQ(updater.at("endpoints").size(), 1u);
  const std::string endpoint = updater.at("endpoints")[0];
  EXPECT_TRUE(endpoint.starts_with("https://")) << endpoint;
  EXPECT_TRUE(endpoint.ends_with("/storage/v1/object/public/downloads/latest-linux-x86_64.json"));
  EXPECT_EQ(updater.at("pubkey").get<std::string>().size(), 152u);
  EXPECT_EQ(plugins.size(), 2u);
}

TEST(AppContext, WindowIconIsA32PixelOpaqueSquare) {
  const auto icon = brand_window_icon();
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  ASSERT_EQ(icon.rgba.size(), 4096u);
  // Alpha is the fourth byte of each RGBA pixel, hence the start at 3 and the step of 4.
  for (std::size_t i = 3; i < icon.rgba.size(); i += 4) ASSERT_EQ(icon.rgba[i], 0xff);
  // Row 16, column 16 is pixel 528, whose red byte is at 2112; it is compared with the red byte of
  // the top left corner.
  EXPECT_NE(icon.rgba[0], icon.rgba[(16 * 32 + 16) * 4]);  // the mark differs from the ground
}

}  // namespace
}  // namespace velka::lib
