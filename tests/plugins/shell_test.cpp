/*
 * Runs programs through the shell plug-in's execute command and checks the exit code, the output
 * and the refusals. The fixture takes its access table from the application's capability, so its
 * tests exercise that scope; the last test sets no table and names another sidecar. The programs
 * really run, so the tests depend on the plug-in finding a working ffmpeg and printf.
 */
#include "framework/plugins/shell.h"

#include <gtest/gtest.h>

#include "config/capability_json.h"
#include "plugins/plugin_test_support.h"

namespace velka::framework::plugins {
namespace {

using test::answer_text;

class ShellTest : public ::testing::Test {
 protected:
  ShellTest() {
    auto context = test::plugin_test_context();
    auto access = AccessTable::from_capability(config::kCapabilityJson);
    context.access = std::make_shared<const AccessTable>(std::move(*access));
    framework::Builder builder;
    builder.plugin(std::make_unique<ShellPlugin>());
    app_.emplace(builder, std::move(context));
  }
  // Gives JSON text for a run and "<error: ...>" for a refusal. The latter is not JSON and would
  // make parse() throw, so refusals are compared as text.
  std::string execute(const nlohmann::json& args) {
    return answer_text(app_->invoke("plugin:shell|execute", args));
  }
  std::optional<test::RunningApp> app_;
};

TEST_F(ShellTest, TheFfmpegSidecarRunsWithAnyArguments) {
  const auto answer = nlohmann::json::parse(execute({{"program", "binaries/ffmpeg"},
                                                     {"args", {"-hide_banner", "-version"}},
                                                     {"options", {{"sidecar", true}}}}));
  EXPECT_EQ(answer["code"], 0);
  // A process that exits by itself has a code and a null signal.
  EXPECT_TRUE(answer["signal"].is_null());
  EXPECT_TRUE(answer["stdout"].get<std::string>().starts_with("ffmpeg version")) << answer;
}

TEST_F(ShellTest, AFailingRunAnswersItsCodeAndErrorOutput) {
  // A program that fails is still an answered command: the failure shows in code and stderr, not
  // as an error answer.
  const auto answer =
      nlohmann::json::parse(execute({{"program", "binaries/ffmpeg"},
                                     {"args", {"-hide_banner", "-i", "/nonexistent/input.wav"}},
                                     {"options", {{"sidecar", true}}}}));
  EXPECT_NE(answer["code"], 0);
  EXPECT_NE(answer["stderr"].get<std::string>().find("/nonexistent/input.wav"), std::string::npos);
}

TEST_F(ShellTest, OtherProgramsAreRefused) {
  // The first three calls miss the scope in different ways: an unlisted name, the sidecar flag
  // left out, and a full path in place of the configured name.
  EXPECT_EQ(execute({{"program", "sh"}, {"args", {"-c", "id"}}, {"options", {{"sidecar", true}}}}),
            "<error: program not allowed on the configured shell scope: sh>");
  EXPECT_EQ(execute({{"program", "binaries/ffmpeg"}, {"args", nlohmann::json::array()}}),
            "<error: program not allowed on the configured shell scope: binaries/ffmpeg>");
  EXPECT_EQ(execute({{"program", "/usr/bin/ffmpeg"}, {"options", {{"sidecar", true}}}}),
            "<error: program not allowed on the configured shell scope: /usr/bin/ffmpeg>");
  // Name and flag are right this time, so the environment option alone causes the refusal, with a
  // text of its own.
  EXPECT_EQ(execute({{"program", "binaries/ffmpeg"},
                     {"options", {{"sidecar", true}, {"env", {{"LD_PRELOAD", "/tmp/x.so"}}}}}}),
            "<error: a sidecar's environment cannot be set>");
}

TEST(ShellOutput, InvalidUtf8IsReplaced) {
  framework::Builder builder;
  builder.plugin(std::make_unique<ShellPlugin>());
  auto context = test::plugin_test_context();
  // Replaces the ffmpeg entry of the test context, so that printf counts as a sidecar.
  context.config.external_bin = {"binaries/printf"};
  test::RunningApp app(builder, std::move(context));
  // printf receives the octal escapes \377 and \303\251 as text and writes the bytes FF and C3 A9
  // for them.
  const auto answer = nlohmann::json::parse(
      answer_text(app.invoke("plugin:shell|execute", {{"program", "binaries/printf"},
                                                      {"args", {"a\\377b\\303\\251"}},
                                                      {"options", {{"sidecar", true}}}})));
  // The stray FF becomes U+FFFD, bytes EF BF BD, while the valid pair C3 A9 passes through. The
  // literal is split because the "b" would otherwise be read as one more hex digit of \xBD.
  EXPECT_EQ(answer["stdout"],
            "a\xEF\xBF\xBD"
            "b\xC3\xA9");
}

}  // namespace
}  // namespace velka::framework::plugins
