// Ending and restarting the application from the pages.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "framework/app.h"

namespace velka::framework::plugins {

// Runs before the process ends or restarts, on the event loop's thread.
using BeforeExit = std::function<void(const AppHandle& app)>;

// "plugin:process|exit" {code} ends the event loop with `code`; "plugin:process|restart" starts
// the executable file anew in place of this process. The executable's path is taken when the
// plug-in starts, so a restart after an update runs the file that now stands there.
class ProcessPlugin final : public Plugin {
 public:
  explicit ProcessPlugin(BeforeExit before_exit = {}) : before_exit_(std::move(before_exit)) {}
  std::string name() const override { return "process"; }
  std::expected<void, std::string> initialize(const AppHandle& app,
                                              const nlohmann::json& settings) override;

 private:
  BeforeExit before_exit_;
};

}  // namespace velka::framework::plugins
