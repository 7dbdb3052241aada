// An application on the headless backend with chosen plug-ins, and readers of command answers.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "framework/app.h"
#include "framework/headless/runner.h"
#include "support/temp_dir.h"

namespace velka::test {

// Builds a small application around chosen plug-ins, runs it on a headless backend and turns
// command answers into text that tests can compare. The context supplies the settings and one
// window, a Builder supplies the plug-ins, and RunningApp joins the two. Its invoke() sends a
// command as a given window, and answer_text() reduces the response to one string.
inline framework::Context plugin_test_context(nlohmann::json plugin_settings = {}) {
  framework::Context context;
  context.config.product_name = "velka";
  context.config.identifier = "com.example.velka-test";
  context.config.external_bin = {"binaries/ffmpeg"};
  // The default argument is a JSON null, which is not an object, so the plug-in settings stay
  // untouched.
  if (plugin_settings.is_object()) {
    for (const auto& [name, value] : plugin_settings.items()) context.config.plugins[name] = value;
  }
  context.package = {"velka", *framework::SemVer::parse("0.1.28")};
  framework::WindowConfig main;
  // invoke() uses this label when none is given, so a plain call comes from a window that exists.
  main.label = "main";
  context.config.windows.push_back(main);
  return context;
}

// Builds `builder` on a headless backend and runs its loop until destroyed.
class RunningApp {
 public:
  RunningApp(framework::Builder& builder, framework::Context context) {
    auto backend = std::make_unique<framework::headless::HeadlessBackend>();
    // The pointer is taken now because build() takes over the unique_ptr below.
    backend_ = backend.get();
    auto app = builder.build(std::move(context), std::move(backend));
    // A constructor cannot return the error, so a failed build is thrown with its text.
    if (!app) throw std::runtime_error(app.error());
    runner_.emplace(std::move(*app), *backend_);
  }

  framework::CommandResponse invoke(const std::string& name, const nlohmann::json& args,
                                    const std::string& label = "main") {
    return runner_->invoke(label, name, args);
  }
  framework::headless::HeadlessBackend& backend() { return *backend_; }
  framework::headless::Runner& runner() { return *runner_; }
  const framework::AppHandle& app() const { return runner_->app(); }

 private:
  framework::headless::HeadlessBackend* backend_ = nullptr;
  // Optional, because the runner can be made only once the build has succeeded.
  std::optional<framework::headless::Runner> runner_;
};

// The answer's JSON text, or "<error: TEXT>".
inline std::string answer_text(const framework::CommandResponse& response) {
  if (const auto* json = std::get_if<framework::JsonAnswer>(&response)) return json->text;
  if (const auto* error = std::get_if<framework::ErrorAnswer>(&response)) {
    // Parsing without exceptions gives a discarded value for malformed JSON. That is not a string,
    // so the raw text is shown; the JSON string "no daemon" loses its quotes, and an object is
    // shown as it stands.
    const auto parsed = nlohmann::json::parse(error->json, nullptr, false);
    return "<error: " + (parsed.is_string() ? parsed.get<std::string>() : error->json) + ">";
  }
  // Other kinds of answer get a fixed mark, so their content cannot be compared through this
  // function.
  return "<bytes>";
}

using velka::test_support::ScopedEnv;
using velka::test_support::TempDir;
}  // namespace velka::test
