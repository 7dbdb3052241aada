/*
 * Finds, downloads, verifies and installs updates, driven by plugin commands whose jobs run on the
 * blocking pool and answer with JSON text. initialize builds one Updater from the settings and
 * shares it among the handlers. check() stores the manifest that download() needs, and download()
 * stores the verified bytes that install() needs, so the calls must come in that order. One mutex,
 * held for the whole of each step, keeps the steps from overlapping.
 */
#include "framework/plugins/updater.h"

#include <fmt/format.h>

#include "base/atomic_file.h"
#include "base/base64.h"
#include "base/json_text.h"
#include "framework/plugins/spawn.h"

namespace velka::framework::plugins {

namespace {

using Json = nlohmann::json;

constexpr std::size_t kMaxManifestBytes = 1 << 20;
// Both caps go to http_get: 1 MiB for a manifest, 1 GiB for a package, which stays in memory as a
// whole until it is installed.
constexpr std::size_t kMaxPackageBytes = std::size_t{1} << 30;
constexpr std::size_t kProgressStep = 64 * 1024;

// A missing key, a value of another type and an empty string all give nullopt, so callers need
// just one test.
std::optional<std::string> optional_string(const Json& object, const char* key) {
  if (!object.contains(key) || !object[key].is_string()) return std::nullopt;
  auto text = object[key].get<std::string>();
  if (text.empty()) return std::nullopt;
  return text;
}

std::string update_json(const UpdateManifest& update, const SemVer& current) {
  base::JsonWriter writer;
  writer.begin_object();
  writer.key("version").string(update.version_text);
  writer.key("currentVersion").string(current.to_string());
  writer.key("notes").optional_string(update.notes);
  writer.key("date").optional_string(update.date);
  return writer.end_object().take();
}

// Progress events to one page, with chunks gathered into steps of 64 KiB.
class ProgressEvents {
 public:
  ProgressEvents(AppHandle app, std::string label)
      : app_(std::move(app)), label_(std::move(label)) {}

  // The callbacks capture `this`, so the object must stay in place until the download ends. A
  // length that is not known is sent as null.
  DownloadObserver observer() {
    return {[this](std::optional<std::uint64_t> length) {
              base::JsonWriter writer;
              writer.begin_object().key("event").string("Started").key("data").begin_object();
              writer.key("contentLength");
              length ? writer.u64(*length) : writer.null();
              send(writer.end_object().end_object().take());
            },
            [this](std::size_t chunk) {
              pending_ += chunk;
              // Four chunks of 16384 bytes reach 65536 and give one event. A single chunk of
              // 100000 also gives one event, carrying the full 100000.
              if (pending_ >= kProgressStep) flush();
            }};
  }

  void finish() {
    // Sends the remainder below one step first, so that the chunk lengths add up to the whole
    // download before "Finished" arrives.
    flush();
    send(R"({"event":"Finished"})");
  }

 private:
  void flush() {
    // Avoids an event of length 0 when the last chunk ended exactly on a step or no data came.
    if (pending_ == 0) return;
    // The doubled braces are fmt's escape for literal ones; the single pair takes the number.
    send(fmt::format(R"({{"event":"Progress","data":{{"chunkLength":{}}}}})", pending_));
    pending_ = 0;
  }
  void send(const std::string& payload) {
    app_.emit_to(label_, std::string(kDownloadProgressEvent), payload);
  }

  AppHandle app_;
  std::string label_;
  std::size_t pending_ = 0;
};

using Outcome = std::expected<std::string, std::string>;  // the answer's JSON text

// Runs `job` on the blocking pool and answers the call with its outcome.
void answer_blocking(const AppHandle& app, CommandCall call, std::function<Outcome()> job) {
  // The job runs after the handler has returned, so it must own what it captures. Its result
  // arrives in two layers: the outer error comes from running the job on the pool, the inner one
  // from the job itself. Either one rejects the call.
  app.runtime().spawn_blocking<Outcome>(std::move(job),
                                        [call](std::expected<Outcome, std::string> outcome) {
                                          if (!outcome)
                                            return void(call.responder.reject(outcome.error()));
                                          if (!*outcome)
                                            return void(call.responder.reject(outcome->error()));
                                          call.responder.respond(JsonAnswer{**outcome});
                                        });
}

// "Finished" is sent only once download() has also verified the signature. On failure the page
// gets no such event, and the returned error rejects its call instead.
Outcome download_with_events(Updater& updater, const AppHandle& app, const std::string& label) {
  ProgressEvents events(app, label);
  if (auto downloaded = updater.download(events.observer()); !downloaded) {
    return std::unexpected(downloaded.error());
  }
  events.finish();
  return "null";
}

}  // namespace

std::expected<UpdateManifest, std::string> parse_manifest(std::string_view json_text,
                                                          std::string_view target) {
  // The arguments turn off the callback and exceptions, so malformed text gives a discarded value,
  // which is tested next.
  const Json root = Json::parse(json_text, nullptr, false);
  if (root.is_discarded() || !root.is_object()) {
    return std::unexpected("the update manifest is not a JSON object");
  }
  auto version_text = optional_string(root, "version");
  if (!version_text) return std::unexpected("the update manifest names no version");
  std::string_view bare = *version_text;
  // "v1.4.0" is parsed and reported as "1.4.0". `bare` is a view into `version_text`, which must
  // therefore outlive it.
  if (bare.starts_with('v')) bare.remove_prefix(1);
  auto version = SemVer::parse(bare);
  if (!version)
    return std::unexpected("the update manifest's version is invalid: " + *version_text);

  // The package fields sit either at the root or under "platforms", keyed by target. Version,
  // notes and date are read from the root in both layouts.
  const Json* package = &root;
  if (root.contains("platforms")) {
    const Json& platforms = root["platforms"];
    const std::string key(target);
    // The key is tested before it is used because operator[] on a const JSON object has undefined
    // behaviour for a missing key.
    if (!platforms.is_object() || !platforms.contains(key) || !platforms[key].is_object()) {
      return std::unexpected(fmt::format("the update manifest has no package for {}", target));
    }
    package = &platforms[key];
  }
  auto url = optional_string(*package, "url");
  auto signature = optional_string(*package, "signature");
  // A manifest without a signature is refused here, so check() never offers a package that
  // download() could not verify.
  if (!url || !signature) {
    return std::unexpected(
        fmt::format("the update manifest's {} package lacks its url or signature", target));
  }
  return UpdateManifest{*version,
                        std::string(bare),
                        optional_string(root, "notes"),
                        optional_string(root, "pub_date"),
                        *url,
                        *signature};
}

Updater::Updater(std::vector<std::string> endpoints, MinisignPublicKey key, SemVer current,
                 std::filesystem::path install_path, std::string target)
    : endpoints_(std::move(endpoints)),
      key_(key),
      current_(std::move(current)),
      install_path_(std::move(install_path)),
      target_(std::move(target)) {}

// Endpoints are tried in order, and the first one to give a valid manifest decides, even when it
// offers nothing newer. Later ones are asked only after a failure, and if all fail, the last error
// is returned.
std::expected<std::optional<UpdateManifest>, std::string> Updater::check() {
  std::lock_guard lock(mutex_);
  if (endpoints_.empty()) return std::unexpected("no update endpoint is configured");
  std::string failure;
  for (const auto& endpoint : endpoints_) {
    auto body = http_get(endpoint, kMaxManifestBytes);
    auto manifest = body ? parse_manifest(*body, target_) : std::unexpected(body.error());
    if (!manifest) {
      failure = manifest.error();
      continue;
    }
    // With 1.4.0 running, a manifest for 1.4.0 or 1.3.9 counts as no update. It also clears what
    // an earlier check or download had stored.
    if (manifest->version <= current_) {
      available_.reset();
      verified_package_.reset();
      return std::nullopt;
    }
    // A package that is already verified is kept while the URL stays the same. A new URL drops it,
    // so install() cannot write a package fetched from the earlier address.
    if (!available_ || available_->url != manifest->url) verified_package_.reset();
    available_ = *manifest;
    return available_;
  }
  return std::unexpected(failure);
}

std::expected<void, std::string> Updater::download(const DownloadObserver& observer) {
  std::lock_guard lock(mutex_);
  if (!available_) return std::unexpected("no update is available: check for one first");
  // The signature is decoded and parsed before the transfer, so a malformed one fails without
  // fetching the package.
  auto signature_text = base::base64_decode(available_->signature);
  if (!signature_text) return std::unexpected("the update's signature is not base64");
  auto signature = MinisignSignature::parse(*signature_text);
  if (!signature) return std::unexpected(signature.error());
  auto package = http_get(available_->url, kMaxPackageBytes, observer);
  if (!package) return std::unexpected(package.error());
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(package->data()), package->size());
  if (auto verified = minisign_verify(key_, *signature, bytes); !verified) {
    return std::unexpected("the update package failed signature verification: " + verified.error());
  }
  // Stored only after verification, which install() relies on, as it does no check of its own. A
  // failed download leaves an earlier verified package in place.
  verified_package_ = std::move(*package);
  return {};
}

std::expected<void, std::string> Updater::install() {
  std::lock_guard lock(mutex_);
  if (!verified_package_) return std::unexpected("no verified update package to install");
  // A failed replacement keeps the stored package, so install() can be tried again without another
  // download. Mode 0755 keeps the new file executable.
  if (auto replaced = base::replace_file(install_path_, *verified_package_, 0755); !replaced) {
    return replaced;
  }
  // After success both are cleared, so a further install() fails until check() and download() have
  // run again.
  verified_package_.reset();
  available_.reset();
  return {};
}

std::expected<void, std::string> UpdaterPlugin::initialize(const AppHandle& app,
                                                           const Json& settings) {
  std::vector<std::string> endpoints;
  // Without endpoints the plugin still starts, and check() reports the lack later. A missing or
  // invalid public key, by contrast, makes initialization fail.
  if (settings.is_object() && settings.contains("endpoints")) {
    for (const auto& endpoint : settings["endpoints"]) {
      if (!endpoint.is_string()) return std::unexpected("updater endpoints must be strings");
      endpoints.push_back(endpoint.get<std::string>());
    }
  }
  auto key_file = optional_string(settings.is_object() ? settings : Json::object(), "pubkey");
  if (!key_file) return std::unexpected("the updater has no public key");
  auto key_text = base::base64_decode(*key_file);
  if (!key_text) return std::unexpected("the updater's public key is not base64");
  auto key = MinisignPublicKey::parse(*key_text);
  if (!key) return std::unexpected(key.error());
  std::filesystem::path install_path;
  // A path given in the options takes precedence; otherwise the update replaces the running
  // executable.
  if (options_.install_path) {
    install_path = *options_.install_path;
  } else if (auto executable = current_executable()) {
    install_path = *executable;
  } else {
    return std::unexpected(executable.error());
  }
  const SemVer current = app.context().package.version;
  // Each handler and each job holds its own shared pointer, so the Updater lives until the last
  // running job is done.
  auto updater = std::make_shared<Updater>(std::move(endpoints), *key, current,
                                           std::move(install_path), options_.target);

  app.register_plugin_command("plugin:updater|check",
                              [updater, current](const AppHandle& app, CommandCall call) {
                                answer_blocking(app, call, [updater, current]() -> Outcome {
                                  auto update = updater->check();
                                  if (!update) return std::unexpected(update.error());
                                  // No update is a successful answer of JSON null; only a failed
                                  // check rejects the call.
                                  return *update ? update_json(**update, current) : "null";
                                });
                              });
  app.register_plugin_command(
      "plugin:updater|download", [updater](const AppHandle& app, CommandCall call) {
        // The label is copied out of the call so that progress goes to the window that asked.
        answer_blocking(app, call, [updater, app, label = call.window_label] {
          return download_with_events(*updater, app, label);
        });
      });
  app.register_plugin_command("plugin:updater|install",
                              [updater](const AppHandle& app, CommandCall call) {
                                answer_blocking(app, call, [updater]() -> Outcome {
                                  if (auto installed = updater->install(); !installed)
                                    return std::unexpected(installed.error());
                                  return "null";
                                });
                              });
  app.register_plugin_command(
      "plugin:updater|download_and_install", [updater](const AppHandle& app, CommandCall call) {
        answer_blocking(app, call, [updater, app, label = call.window_label]() -> Outcome {
          // download() and install() each take the mutex on their own, so it is released between
          // the two steps. A failed download returns before anything is installed.
          auto downloaded = download_with_events(*updater, app, label);
          if (!downloaded) return downloaded;
          if (auto installed = updater->install(); !installed)
            return std::unexpected(installed.error());
          return "null";
        });
      });
  return {};
}

}  // namespace velka::framework::plugins
