/*
 * Checks which links the opener plug-in passes to its launcher and what the caller is told
 * otherwise, with a recording lambda in place of a real launcher. Most tests call start() first,
 * with or without the access table built from the capability, and then send links either as a
 * command or as links that leave a page. Two refusals differ by their text: one for a link outside
 * the permitted set, one for a window that may not use the command at all.
 */
#include "framework/plugins/opener.h"

#include <gtest/gtest.h>

#include <mutex>

#include "config/capability_json.h"
#include "plugins/plugin_test_support.h"

namespace velka::framework::plugins {
namespace {

using test::answer_text;

// Holds the running application and the links that reached the launcher. start() has to run before
// open(), which dereferences app_.
class OpenerTest : public ::testing::Test {
 protected:
  void start(bool with_capability) {
    auto context = test::plugin_test_context();
    if (with_capability) {
      auto access = AccessTable::from_capability(config::kCapabilityJson);
      ASSERT_TRUE(access) << access.error();
      // Skipping this leaves context.access at its default, which is the state the test without an
      // access table needs.
      context.access = std::make_shared<const AccessTable>(std::move(*access));
    }
    framework::Builder builder;
    builder.plugin(std::make_unique<OpenerPlugin>([this](const std::string& url) {
      std::lock_guard lock(mutex_);
      opened_.push_back(url);
      // Reports success without launching anything, and the command then answers "null".
      return std::expected<void, std::string>{};
    }));
    app_.emplace(builder, std::move(context));
  }

  std::string open(const std::string& url, const std::string& label = "main") {
    return answer_text(app_->invoke("plugin:opener|open_url", {{"url", url}}, label));
  }
  // Returns a copy made under the lock, so a test can compare it without holding mutex_.
  std::vector<std::string> opened() {
    std::lock_guard lock(mutex_);
    return opened_;
  }

  std::optional<test::RunningApp> app_;
  std::mutex mutex_;
  std::vector<std::string> opened_;
};

struct Case {
  const char* url;
  const char* launched;  // nullptr: refused
};

TEST_F(OpenerTest, TheCapabilityAllowsWebMailPhoneAndObsidianLinks) {
  start(true);
  const Case cases[] = {
      {"https://example.com/a?b=1", "https://example.com/a?b=1"},
      {"http://example.com", "http://example.com/"},
      {"HTTPS://EXAMPLE.COM/", "https://example.com/"},
      {"mailto:someone@example.com", "mailto:someone@example.com"},
      {"tel:+15551234", "tel:+15551234"},
      {"obsidian://open?vault=notes", "obsidian://open?vault=notes"},
      {"ftp://example.com/file", nullptr},
      {"file:///etc/passwd", nullptr},
      {"javascript:alert(1)", nullptr},
      {"zoommtg://zoom.us/join?confno=1", nullptr},
      {"velka://auth", nullptr},
      {"not a url", nullptr},
      {"/etc/passwd", nullptr},
  };
  for (const auto& c : cases) {
    // opened_ grows over the whole loop, so a case is judged by the change: one more entry for a
    // launch, none for a refusal.
    const std::size_t before = opened().size();
    const std::string answer = open(c.url);
    if (c.launched) {
      EXPECT_EQ(answer, "null") << c.url;
      // Stops the test on a mismatch, since back() needs at least one entry.
      ASSERT_EQ(opened().size(), before + 1) << c.url;
      EXPECT_EQ(opened().back(), c.launched);
    } else {
      EXPECT_EQ(answer, std::string("<error: Not allowed to open url ") + c.url + ">");
      EXPECT_EQ(opened().size(), before) << c.url;
    }
  }
}

TEST_F(OpenerTest, WithoutAnAccessTableOnlyWebMailAndPhoneLinksOpen) {
  start(false);
  EXPECT_EQ(open("https://example.com/"), "null");
  EXPECT_EQ(open("tel:1"), "null");
  // The capability allows this scheme in the test above; without a table the plug-in's own
  // narrower set applies.
  EXPECT_EQ(open("obsidian://open"), "<error: Not allowed to open url obsidian://open>");
  EXPECT_EQ(opened(), (std::vector<std::string>{"https://example.com/", "tel:1"}));
}

TEST_F(OpenerTest, AWindowOutsideTheCapabilityIsRefusedByTheAccessTable) {
  start(true);
  // The same kind of link opens from main, so the window label alone decides here, and the text
  // names the command instead of the link.
  EXPECT_EQ(open("https://example.com/", "voice-glow"),
            "<error: Command plugin:opener|open_url not allowed by ACL>");
  EXPECT_TRUE(opened().empty());
}

TEST_F(OpenerTest, LinksThatLeaveAPageOpenOnlyForWebMailAndPhoneSchemes) {
  start(true);
  testing::internal::CaptureStderr();
  // The obsidian link shows that this route is narrower than the command: the capability lets the
  // command open it, but as a link leaving a page it stays closed.
  for (const char* url : {"https://example.com/doc", "mailto:a@example.com", "obsidian://open",
                          "ftp://example.com/", "zoommtg://join"}) {
    app_->backend().open_link_from_page("main", url);
  }
  // The scheme is a permitted one, so the refusal is due to the window. No command answer carries
  // it, so the test looks for it in the log.
  app_->backend().open_link_from_page("voice-glow", "https://example.com/other");
  app_->invoke("flush", {});  // the links were handled before this call
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(opened(),
            (std::vector<std::string>{"https://example.com/doc", "mailto:a@example.com"}));
  EXPECT_NE(log.find("[Window] voice-glow: did not open https://example.com/other: Command "
                     "plugin:opener|open_url not allowed by ACL"),
            std::string::npos)
      << log;
}

TEST_F(OpenerTest, ALauncherFailureIsTheAnswer) {
  framework::Builder builder;
  // The test builds its own application in place of start(), because this launcher has to fail.
  // Its text becomes the answer unchanged.
  builder.plugin(std::make_unique<OpenerPlugin>([](const std::string&) {
    return std::expected<void, std::string>(std::unexpected("xdg-open is not installed"));
  }));
  test::RunningApp app(builder, test::plugin_test_context());
  EXPECT_EQ(answer_text(app.invoke("plugin:opener|open_url", {{"url", "https://x.org/"}})),
            "<error: xdg-open is not installed>");
  // With no url the arguments are refused first, so the launcher's error does not appear.
  EXPECT_EQ(answer_text(app.invoke("plugin:opener|open_url", {})),
            "<error: invalid args `url` for command `open_url`: missing url>");
}

}  // namespace
}  // namespace velka::framework::plugins
