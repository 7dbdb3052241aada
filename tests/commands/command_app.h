// The application as start-up builds it, on the headless backend, with its data folder in a
// temporary directory: the commands run exactly as a page of "main" would call them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "framework/headless/runner.h"
#include "lib/run.h"
#include "recording/test_support.h"

namespace velka::testing {

class CommandApp {
 public:
  CommandApp() {
    setenv("XDG_DATA_HOME", data_home_.path().c_str(), 1);
    auto backend = std::make_unique<framework::headless::HeadlessBackend>();
    auto* raw = backend.get();
    auto app = lib::build_application(std::move(backend), {"velka"});
    if (!app) {
      ADD_FAILURE() << app.error();
      return;
    }
    runner_.emplace(std::move(*app), *raw);
  }

  // "ok JSON", "ok bytes N" or "err TEXT", as velka-invoke prints an answer.
  std::string call(const std::string& name, const std::string& body = "{}") {
    return framework::headless::answer_line(runner_->invoke(name, nlohmann::json::parse(body)));
  }

  std::filesystem::path recordings_dir() const {
    return data_home_.path() / "com.quillmoor.velka" / "recordings";
  }

 private:
  recording::testing::TempDir data_home_;
  std::optional<framework::headless::Runner> runner_;
};

}  // namespace velka::testing
