/*
 * Follows a custom-scheme link from the command line to the app's pages, and checks the desktop
 * entry that makes the system hand such links to the app. DeepLinks picks the link out of the
 * arguments and keeps it as the current one; the plugin answers get_current from it and sends
 * later links as events. The last tests cover the entry's text and its registration under
 * redirected XDG folders.
 */
#include "framework/plugins/deep_link.h"

#include <gtest/gtest.h>

#include <fstream>

#include "framework/plugins/spawn.h"
#include "plugins/plugin_test_support.h"

namespace velka::framework::plugins {
namespace {

using test::answer_text;

// A missing file reads as an empty string, so the searches below fail with a plain test failure.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DeepLinks, OnlyASingleLinkOfAConfiguredSchemeIsAccepted) {
  struct Case {
    std::vector<std::string> args;
    // Null means the arguments must be refused.
    const char* accepted;
  };
  // The first argument is the program itself. An accepted link comes back normalised: the scheme
  // in lower case and a blank as %20. Two links are refused even though each alone would do, and
  // "velkax" shows that the scheme is compared whole.
  const Case cases[] = {
      {{"velka", "velka://auth#access_token=a&refresh_token=b"},
       "velka://auth#access_token=a&refresh_token=b"},
      {{"velka", "VELKA://calendar/callback?code=1 2"}, "velka://calendar/callback?code=1%202"},
      {{"velka"}, nullptr},
      {{"velka", "velka://a", "velka://b"}, nullptr},
      {{"velka", "https://example.com/"}, nullptr},
      {{"velka", "velkax://a"}, nullptr},
      {{"velka", "not a url"}, nullptr},
      {{"velka", "--flag"}, nullptr},
      {{}, nullptr},
  };
  for (const auto& c : cases) {
    // A new object per case, so current() can only hold what this case left there.
    DeepLinks links({"velka"});
    const auto accepted = links.accept(c.args);
    if (c.accepted) {
      EXPECT_EQ(accepted, c.accepted);
      EXPECT_EQ(links.current(), c.accepted);
    } else {
      EXPECT_FALSE(accepted) << testing::PrintToString(c.args);
      EXPECT_FALSE(links.current());
    }
  }
}

TEST(DeepLinks, ALaterLinkReplacesTheCurrentOneAndRefusalsKeepIt) {
  DeepLinks links({"velka"});
  links.accept({"velka", "velka://one"});
  links.accept({"velka", "https://two"});
  EXPECT_EQ(links.current(), "velka://one");
  links.accept({"velka", "velka://three"});
  EXPECT_EQ(links.current(), "velka://three");
}

TEST(DeepLinkPlugin, TheStartLinkIsKeptForGetCurrentAndLaterLinksAreSentToEveryPage) {
  framework::Builder builder;
  builder.plugin(std::make_unique<DeepLinkPlugin>());
  builder.args({"/opt/velka/velka", "velka://auth#access_token=t"});
  test::RunningApp app(
      builder, test::plugin_test_context({{"deep-link", {{"desktop", {{"schemes", {"velka"}}}}}}}));
  EXPECT_EQ(answer_text(app.invoke("plugin:deep-link|get_current", {})),
            R"(["velka://auth#access_token=t"])");
  // The start link is only there to be asked for; no event announces it.
  EXPECT_TRUE(app.backend().delivered_events().empty());

  const auto links = app.app().try_state<DeepLinks>();
  ASSERT_TRUE(links);
  links->handle_command_line(app.app(), {"velka", "velka://x?y=\"z\""});
  // A command line without a link sends nothing, which leaves one event in total.
  links->handle_command_line(app.app(), {"velka"});
  const auto events = app.backend().delivered_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "deep-link://new-url");
  // No target means the event goes to every page.
  EXPECT_FALSE(events[0].target);
  // The payload is a JSON array, and the quotes of the link arrive as %22, so they need no
  // escaping in it.
  EXPECT_EQ(events[0].payload_json, R"(["velka://x?y=%22z%22"])");
  EXPECT_EQ(answer_text(app.invoke("plugin:deep-link|get_current", {})),
            R"(["velka://x?y=%22z%22"])");
}

TEST(DeepLinkPlugin, WithoutAStartLinkGetCurrentAnswersNull) {
  framework::Builder builder;
  builder.plugin(std::make_unique<DeepLinkPlugin>());
  builder.args({"/opt/velka/velka"});
  test::RunningApp app(
      builder, test::plugin_test_context({{"deep-link", {{"desktop", {{"schemes", {"velka"}}}}}}}));
  EXPECT_EQ(answer_text(app.invoke("plugin:deep-link|get_current", {})), "null");
}

// A URL scheme cannot contain a blank, so build returns an error instead of an app.
TEST(DeepLinkPlugin, AnInvalidSchemeFailsItsStart) {
  framework::Builder builder;
  builder.plugin(std::make_unique<DeepLinkPlugin>());
  auto app = builder.build(
      test::plugin_test_context({{"deep-link", {{"desktop", {{"schemes", {"ve lka"}}}}}}}),
      std::make_unique<headless::HeadlessBackend>());
  EXPECT_FALSE(app);
}

TEST(DesktopEntry, QuotesTheExecutableAndClaimsEachScheme) {
  const auto entry = desktop_entry({"/apps",
                                    "com.example.url-handler.desktop",
                                    "velka",
                                    "/opt/my apps/100%/\"v\"$x`\\velka",
                                    {"velka", "velka-dev"}});
  ASSERT_TRUE(entry) << entry.error();
  // Exec is escaped twice: quoting puts a backslash before a quote, dollar, backtick or backslash,
  // and the string value then doubles each backslash. A quote thus becomes \\" and a single
  // backslash becomes four. The percent sign is doubled because %u, outside the quotes, is the
  // field code for the link.
  EXPECT_EQ(*entry,
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=velka\n"
            R"(Exec="/opt/my apps/100%%/\\"v\\"\\$x\\`\\\\velka" %u)"
            "\n"
            "Terminal=false\n"
            "NoDisplay=true\n"
            "MimeType=x-scheme-handler/velka;x-scheme-handler/velka-dev;\n");
  // A line break in the path would end the Exec line and start another one.
  EXPECT_FALSE(desktop_entry({"/apps", "x.desktop", "velka", "/opt/a\nb", {"velka"}}));
  // A semicolon separates the items of MimeType, so it cannot be part of a scheme.
  EXPECT_FALSE(desktop_entry({"/apps", "x.desktop", "velka", "/opt/velka", {"ve;lka"}}));
}

TEST(DesktopEntry, RegistrationWritesTheEntryIntoTheUsersApplicationsFolder) {
  test::TempDir home;
  const auto data_home = home.path() / "data";
  const auto config_home = home.path() / "config";
  // Set before the app is built, so the files checked below land under the temporary home.
  test::ScopedEnv xdg_data("XDG_DATA_HOME", data_home.string());
  test::ScopedEnv xdg_config("XDG_CONFIG_HOME", config_home.string());
  test::ScopedEnv home_env("HOME", home.path().string());

  framework::Builder builder;
  builder.plugin(std::make_unique<DeepLinkPlugin>());
  test::RunningApp app(
      builder, test::plugin_test_context({{"deep-link", {{"desktop", {{"schemes", {"velka"}}}}}}}));
  const auto links = app.app().try_state<DeepLinks>();
  ASSERT_TRUE(links);
  auto registered = links->register_all(app.app());
  ASSERT_TRUE(registered) << registered.error();

  const auto entry_path = data_home / "applications" / "com.example.velka-test.url-handler.desktop";
  const std::string entry = read_file(entry_path);
  // The running program is the test binary, so that is the path the entry must name.
  const auto executable = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_NE(entry.find("Exec=\"" + executable + "\" %u\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("MimeType=x-scheme-handler/velka;\n"), std::string::npos) << entry;
  // mimeapps.list is checked only where xdg-mime is installed; the entry itself must be written
  // either way.
  if (find_on_path("xdg-mime")) {
    EXPECT_NE(read_file(config_home / "mimeapps.list")
                  .find("x-scheme-handler/velka=com.example.velka-test.url-handler.desktop"),
              std::string::npos);
  }
}

}  // namespace
}  // namespace velka::framework::plugins
