// Self-update: a manifest at the configured endpoint names the newest version and, per platform,
// the package's address and minisign signature. A package is installed only after its signature
// verifies against the configured public key; it then replaces the installed executable in one
// rename.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/plugins/http_get.h"
#include "framework/plugins/minisign.h"
#include "framework/semver.h"

namespace velka::framework::plugins {

// Sent to the calling page while a package downloads: {"event": "Started", "data":
// {"contentLength": n or null}}, {"event": "Progress", "data": {"chunkLength": n}},
// {"event": "Finished"}.
inline constexpr std::string_view kDownloadProgressEvent = "updater://download-progress";

inline constexpr std::string_view kUpdaterTarget = "linux-x86_64";

struct UpdateManifest {
  SemVer version;
  std::string version_text;
  std::optional<std::string> notes;
  std::optional<std::string> date;
  std::string url;
  std::string signature;  // base64 of the .minisig file
};

// {"version", "notes"?, "pub_date"?, "platforms": {target: {"url", "signature"}}}, or "url" and
// "signature" at the top level.
std::expected<UpdateManifest, std::string> parse_manifest(std::string_view json_text,
                                                          std::string_view target);

// The plug-in's state: the update found by the last check and the package downloaded for it.
class Updater {
 public:
  Updater(std::vector<std::string> endpoints, MinisignPublicKey key, SemVer current,
          std::filesystem::path install_path, std::string target);

  // The newer update the first answering endpoint offers, or nothing when none is newer.
  std::expected<std::optional<UpdateManifest>, std::string> check();
  // Downloads the checked update's package and keeps it once its signature verifies.
  std::expected<void, std::string> download(const DownloadObserver& observer);
  // Replaces the installed executable with the verified package.
  std::expected<void, std::string> install();

 private:
  const std::vector<std::string> endpoints_;
  const MinisignPublicKey key_;
  const SemVer current_;
  const std::filesystem::path install_path_;
  const std::string target_;
  std::mutex mutex_;  // one operation at a time
  std::optional<UpdateManifest> available_;
  std::optional<std::string> verified_package_;
};

struct UpdaterOptions {
  std::string target{kUpdaterTarget};
  std::optional<std::filesystem::path> install_path;  // the running executable when none
};

// Settings {"endpoints": [url], "pubkey": base64 of a minisign public-key file}. Commands
// "plugin:updater|check" (answers {version, currentVersion, notes, date} or null), "download",
// "install" and "download_and_install" (answer null).
class UpdaterPlugin final : public Plugin {
 public:
  explicit UpdaterPlugin(UpdaterOptions options = {}) : options_(std::move(options)) {}
  std::string name() const override { return "updater"; }
  std::expected<void, std::string> initialize(const AppHandle& app,
                                              const nlohmann::json& settings) override;

 private:
  UpdaterOptions options_;
};

}  // namespace velka::framework::plugins
