/*
 * Drives the updater plugin inside a running app against a local HTTP server that serves a
 * manifest and a package, with signatures made on the spot. The fixture holds an "installed" file,
 * and start() configures the app with one signer's public key while publish() sets the manifest,
 * so a test can make key, signature and package disagree. Commands follow the order check,
 * download, install, and the tests compare both the answers and the bytes on disk. Separate tests
 * cover which URLs may be fetched and which key settings stop the app from being built.
 */
#include "framework/plugins/updater.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <mutex>

#include "plugins/local_http_server.h"
#include "plugins/minisign_signer.h"
#include "plugins/plugin_test_support.h"

namespace velka::framework::plugins {
namespace {

using test::answer_text;
using test::base64;

// Reads the bytes unchanged; a file that cannot be opened gives an empty string, which then fails
// the comparison with the expected content.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The signature file's text is base64-encoded once more to fit in a JSON string. The windows entry
// is a decoy: choosing it would lead to an unusable address and signature.
std::string manifest(const std::string& version, const std::string& url,
                     const std::string& signature) {
  return nlohmann::json{{"version", version},
                        {"notes", "Fixes"},
                        {"pub_date", "2026-01-02T03:04:05Z"},
                        {"platforms",
                         {{"linux-x86_64", {{"url", url}, {"signature", base64(signature)}}},
                          {"windows-x86_64", {{"url", "https://elsewhere"}, {"signature", "x"}}}}}}
      .dump();
}

class UpdaterTest : public ::testing::Test {
 protected:
  // The installed file is the sole entry in dir_, which a later test relies on when it counts
  // leftovers. The package is 300 * 1024 + 9 = 307209 bytes, a size the progress events must add
  // up to.
  UpdaterTest() {
    installed_ = dir_.path() / "velka";
    std::ofstream(installed_, std::ios::binary) << kOldBinary;
    ::chmod(installed_.c_str(), 0755);
    package_ = std::string(300 * 1024, 'n') + "new build";
    server_.set("/pkg", package_);
  }

  // `trusted` is the signer whose public key the app accepts; it need not be the one that signed
  // the package. The endpoint is fixed here, but its content can be set or replaced afterwards
  // through publish() or server_.
  void start(const test::MinisignSigner& trusted) {
    const nlohmann::json settings{{"updater",
                                   {{"endpoints", {server_.url("/latest.json")}},
                                    {"pubkey", base64(trusted.public_key_file())}}}};
    framework::Builder builder;
    builder.plugin(std::make_unique<UpdaterPlugin>(UpdaterOptions{"linux-x86_64", installed_}));
    app_.emplace(builder, test::plugin_test_context(settings));
    app_->backend().on_deliver([this](const headless::DeliveredEvent& event) {
      if (event.name != kDownloadProgressEvent) return;
      // Deliveries may come from another thread than the test's, so both lists are filled under
      // the mutex, and the test takes it too before reading them.
      std::lock_guard lock(mutex_);
      progress_.push_back(nlohmann::json::parse(event.payload_json));
      // An event without a target is recorded as "<all>", so a broadcast cannot pass for one
      // addressed to "main".
      targets_.push_back(event.target.value_or("<all>"));
    });
  }

  // The signature is passed in rather than computed from package_, which lets a test publish one
  // that does not fit. Calling it again replaces the previous manifest.
  void publish(const std::string& version, const std::string& signature) {
    server_.set("/latest.json", manifest(version, server_.url("/pkg"), signature));
  }

  static constexpr const char* kOldBinary = "old build";
  test::TempDir dir_;
  std::filesystem::path installed_;
  std::string package_;
  test::LocalHttpServer server_;
  test::MinisignSigner signer_;
  std::optional<test::RunningApp> app_;
  std::mutex mutex_;
  std::vector<nlohmann::json> progress_;
  std::vector<std::string> targets_;
};

TEST_F(UpdaterTest, AGoodPackageIsInstalledWithProgress) {
  start(signer_);
  publish("0.2.0", signer_.signature_file(package_));
  EXPECT_EQ(answer_text(app_->invoke("plugin:updater|check", {})),
            R"({"version":"0.2.0","currentVersion":"0.1.28","notes":"Fixes",)"
            R"("date":"2026-01-02T03:04:05Z"})");
  EXPECT_EQ(answer_text(app_->invoke("plugin:updater|download_and_install", {})), "null");

  EXPECT_EQ(read_file(installed_), package_);
  struct stat info {};
  ASSERT_EQ(::stat(installed_.c_str(), &info), 0);
  // The new file must keep the mode set in the constructor, or the program could no longer be
  // executed after an update.
  EXPECT_EQ(info.st_mode & 0777, 0755);

  std::lock_guard lock(mutex_);
  // One Started, at least one Progress and one Finished event.
  ASSERT_GE(progress_.size(), 3u);
  EXPECT_EQ(progress_.front(),
            nlohmann::json::parse(R"({"event":"Started","data":{"contentLength":)" +
                                  std::to_string(package_.size()) + "}}"));
  EXPECT_EQ(progress_.back(), nlohmann::json::parse(R"({"event":"Finished"})"));
  std::size_t downloaded = 0;
  // Skips the first and last events, which were checked above. The chunk lengths are increments,
  // not running totals, so their sum must be the full 307209 bytes.
  for (std::size_t i = 1; i + 1 < progress_.size(); ++i) {
    EXPECT_EQ(progress_[i]["event"], "Progress");
    downloaded += progress_[i]["data"]["chunkLength"].get<std::size_t>();
  }
  EXPECT_EQ(downloaded, package_.size());
  for (const auto& target : targets_) EXPECT_EQ(target, "main");
}

TEST_F(UpdaterTest, DownloadThenInstallAreSeparateSteps) {
  start(signer_);
  // A leading "v" is accepted: v0.1.29 still counts as newer than the running 0.1.28.
  publish("v0.1.29", signer_.signature_file(package_, false));
  // Install depends on an earlier verified download; with none it answers an error instead of
  // touching the installed file.
  EXPECT_EQ(answer_text(app_->invoke("plugin:updater|install", {})),
            "<error: no verified update package to install>");
  ASSERT_NE(answer_text(app_->invoke("plugin:updater|check", {})), "null");
  EXPECT_EQ(answer_text(app_->invoke("plugin:updater|download", {})), "null");
  // Download alone leaves the old program in place; the replacement happens in the install step
  // below.
  EXPECT_EQ(read_file(installed_), kOldBinary);
  EXPECT_EQ(answer_text(app_->invoke("plugin:updater|install", {})), "null");
  EXPECT_EQ(read_file(installed_), package_);
}

TEST_F(UpdaterTest, ATamperedPackageIsRefusedAndNothingChanges) {
  start(signer_);
  publish("0.2.0", signer_.signature_file(package_));
  // The signature was made over package_, so one extra byte in what the server sends is enough to
  // break the match.
  server_.set("/pkg", package_ + "!");
  ASSERT_NE(answer_text(app_->invoke("plugin:updater|check", {})), "null");
  EXPECT_EQ(answer_text(app_->invoke("plugin:updater|download_and_install", {})),
            "<error: the update package failed signature verification: the signature does not "
            "match the data>");
  EXPECT_EQ(read_file(installed_), kOldBinary);
  // The count of 1 is the installed file itself; a partial download left beside it would make it
  // 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1)
      << "no temporary file is left";
}

TEST_F(UpdaterTest, ASignatureByAnotherKeyIsRefused) {
  // The package and its signature agree here, so the key is the sole reason for refusal, and the
  // error must say so rather than report altered data.
  const test::MinisignSigner stranger;
  start(signer_);
  publish("0.2.0", stranger.signature_file(package_));
  ASSERT_NE(answer_text(app_->invoke("plugin:updater|check", {})), "null");
  EXPECT_EQ(answer_text(app_->invoke("plugin:updater|download_and_install", {})),
            "<error: the update package failed signature verification: the signature was made "
            "with another key>");
  EXPECT_EQ(read_file(installed_), kOldBinary);
}

TEST_F(UpdaterTest, AForgedTrustedCommentIsRefused) {
  start(signer_);
  std::string signature = signer_.signature_file(package_);
  // Swaps eight characters for eight, leaving the package's own signature intact. The comment is
  // covered by a second signature, which no longer matches. If the text were absent, find() would
  // return npos and replace() would throw.
  signature.replace(signature.find("file:pkg"), 8, "file:pkX");
  publish("0.2.0", signature);
  ASSERT_NE(answer_text(app_->invoke("plugin:updater|check", {})), "null");
  EXPECT_EQ(answer_text(app_->invoke("plugin:updater|download_and_install", {})),
            "<error: the update package failed signature verification: the trusted comment's "
            "signature does not match>");
  EXPECT_EQ(read_file(installed_), kOldBinary);
}

TEST_F(UpdaterTest, NoNewerVersionAnswersNullAndDownloadsNothing) {
  start(signer_);
  // The same version, an older one, and a pre-release, which sorts before its release:
  // 0.1.28-beta.1 is lower than 0.1.28.
  for (const char* version : {"0.1.28", "0.1.27", "0.1.28-beta.1"}) {
    publish(version, signer_.signature_file(package_));
    EXPECT_EQ(answer_text(app_->invoke("plugin:updater|check", {})), "null") << version;
  }
  // A check that answered null leaves nothing to download, so this fails before any request for
  // the package, as the count below confirms.
  EXPECT_EQ(answer_text(app_->invoke("plugin:updater|download", {})),
            "<error: no update is available: check for one first>");
  EXPECT_EQ(server_.requests("/pkg"), 0);
}

TEST_F(UpdaterTest, ManifestFaultsAreReported) {
  start(signer_);
  // Nothing has been published yet, so the server answers 404. The next two steps replace the
  // manifest on the same running app, showing that a failed check does not block later ones.
  EXPECT_EQ(
      answer_text(app_->invoke("plugin:updater|check", {})),
      "<error: fetch " + server_.url("/latest.json") + ": The requested URL returned error: 404>");
  server_.set("/latest.json", R"({"version":"0.2.0","platforms":{}})");
  EXPECT_EQ(answer_text(app_->invoke("plugin:updater|check", {})),
            "<error: the update manifest has no package for linux-x86_64>");
  server_.set("/latest.json", "not json");
  EXPECT_EQ(answer_text(app_->invoke("plugin:updater|check", {})),
            "<error: the update manifest is not a JSON object>");
}

TEST(UpdaterTransport, OnlyHttpsOrTheLoopbackInterface) {
  EXPECT_TRUE(transport_allowed("https://example.com/latest.json"));
  EXPECT_TRUE(transport_allowed("http://127.0.0.1:8080/x"));
  EXPECT_TRUE(transport_allowed("http://localhost/x"));
  EXPECT_TRUE(transport_allowed("http://[::1]:1/x"));
  EXPECT_FALSE(transport_allowed("http://example.com/x"));
  EXPECT_FALSE(transport_allowed("http://127.0.0.1.example.com/x"));
  // What stands before "@" is user information, so the host here is example.com and not localhost.
  EXPECT_FALSE(transport_allowed("http://localhost@example.com/x"));
  // A loopback host does not excuse other schemes.
  EXPECT_FALSE(transport_allowed("ftp://127.0.0.1/x"));
  EXPECT_FALSE(transport_allowed("file:///etc/passwd"));
}

TEST(UpdaterPlugin, AMissingOrMalformedKeyFailsItsStart) {
  // In turn: no key at all, text that is not base64, and valid base64 around a key file whose key
  // line, at four characters, is too short to hold a key.
  for (const nlohmann::json& settings :
       {nlohmann::json::object(), nlohmann::json{{"pubkey", "not base64!"}},
        nlohmann::json{{"pubkey", base64("untrusted comment: x\nAAAA\n")}}}) {
    framework::Builder builder;
    builder.plugin(std::make_unique<UpdaterPlugin>(UpdaterOptions{"linux-x86_64", "/nowhere"}));
    auto app = builder.build(test::plugin_test_context({{"updater", settings}}),
                             std::make_unique<headless::HeadlessBackend>());
    EXPECT_FALSE(app) << settings.dump();
  }
}

}  // namespace
}  // namespace velka::framework::plugins
