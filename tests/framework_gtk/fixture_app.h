// The real GTK backend running the bridge fixture page (tests/fixtures/bridge-page), driven from a
// test thread: scripts run in the pages, and the pages report back through the command "report".
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/gtk/gtk_backend.h"

namespace velka::tests {

// Values the pages report, by key; waiting for one takes it.
class Reports {
 public:
  void put(const std::string& key, nlohmann::json value);
  // The value reported under `key`, or nothing after `timeout`.
  std::optional<nlohmann::json> take(const std::string& key,
                                     std::chrono::seconds timeout = std::chrono::seconds(30));

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, std::vector<nlohmann::json>> values_;
};

struct OpenedLink {
  std::string label;
  std::string url;
};

class FixtureApp {
 public:
  // Website data goes under `data_home` (as XDG_DATA_HOME); the main window opens at once.
  explicit FixtureApp(const std::filesystem::path& data_home);

  // Runs the event loop on this thread and `scenario` on another; the loop ends when the scenario
  // returns. Answers the loop's exit code.
  int run(const std::function<void(FixtureApp&)>& scenario);

  // Runs `script` in the page of `label` and waits for its report under `key`.
  std::optional<nlohmann::json> eval_and_take(const std::string& label, const std::string& script,
                                              const std::string& key);

  const framework::AppHandle& app() const { return app_->handle(); }
  framework::gtk::GtkBackend& backend() { return *backend_; }
  Reports& reports() { return reports_; }
  std::vector<OpenedLink> opened_links() const;
  // Close requests that the policy refused, and windows that it let go.
  std::vector<std::string> kept_open() const;

 private:
  Reports reports_;
  framework::gtk::GtkBackend* backend_ = nullptr;
  std::optional<framework::App> app_;
  mutable std::mutex mutex_;
  std::vector<OpenedLink> opened_links_;
  std::vector<std::string> kept_open_;
};

}  // namespace velka::tests
