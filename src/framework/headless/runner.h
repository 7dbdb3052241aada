// Runs an application on the headless backend in a thread of its own, for tests and tools.
#pragma once

#include <thread>

#include "framework/app.h"
#include "framework/headless/headless_backend.h"

namespace velka::framework::headless {

// An answer as one line: "ok " + its JSON, "ok bytes N" for raw bytes, or "err " + the error text.
std::string answer_line(const CommandResponse& response);

class Runner {
 public:
  // Starts the event loop of `app` (windows, then set-up) and waits until set-up has run.
  Runner(App app, HeadlessBackend& backend);
  ~Runner();
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // Calls `name` as a page of window `label` and waits for the answer.
  CommandResponse invoke(const std::string& label, const std::string& name, InvokeBody body);
  CommandResponse invoke(const std::string& name, nlohmann::json args) {
    return invoke("main", name, std::move(args));
  }

  const AppHandle& app() const { return app_.handle(); }
  HeadlessBackend& backend() { return backend_; }

  // Ends the event loop and answers its exit code.
  int stop(int code = 0);
  // Waits until the application ends by itself and answers its exit code.
  int wait_for_exit();

 private:
  App app_;
  HeadlessBackend& backend_;
  std::thread loop_;
  int exit_code_ = 0;
};

}  // namespace velka::framework::headless
