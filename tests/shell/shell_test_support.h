// The whole application on the headless backend, with its data and runtime folders in a
// temporary home.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "framework/headless/runner.h"
#include "lib/run.h"

namespace velka::test {

// Points the home and XDG variables of this process at a fresh folder. Create it before anything
// that reads them, and let it outlive the application that keeps files there.
class TempHome {
 public:
  TempHome() {
    // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
    // string.
    std::string pattern = (std::filesystem::temp_directory_path() / "velka-home-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    for (const auto& [name, sub] :
         {std::pair{"HOME", ""}, std::pair{"XDG_DATA_HOME", "data"},
          std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_RUNTIME_DIR", "run"}}) {
      const auto dir = path_ / sub;
      std::filesystem::create_directories(dir);
      // The runtime folder must be open to its owner alone, as the XDG rules ask; the others get
      // the same mode.
      std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
      ::setenv(name, dir.c_str(), 1);
    }
  }
  ~TempHome() {
    // Taking an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class RunningVelka {
 public:
  RunningVelka() {
    auto backend = std::make_unique<framework::headless::HeadlessBackend>();
    backend_ = backend.get();
    auto app = lib::build_application(std::move(backend), {"velka"});
    // A constructor cannot use the fatal test assertions, so a failed build is thrown with its
    // message.
    if (!app) throw std::runtime_error(app.error());
    runner_.emplace(std::move(*app), *backend_);
  }

  framework::headless::HeadlessBackend& backend() { return *backend_; }
  framework::headless::Runner& runner() { return *runner_; }
  const framework::AppHandle& app() const { return runner_->app(); }

 private:
  framework::headless::HeadlessBackend* backend_ = nullptr;
  // Optional because a Runner needs the built application, which exists only once the constructor
  // body has run.
  std::optional<framework::headless::Runner> runner_;
};

}  // namespace velka::test
