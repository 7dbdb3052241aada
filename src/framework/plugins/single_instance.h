// Single instance: the first start of the application in a user's session listens on a Unix socket
// in a private per-user folder; a later start hands its working directory and arguments over that
// socket to the running instance and ends with exit code 0.
#pragma once

#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/app.h"

namespace velka::framework::plugins {

// What a later start hands to the running instance.
struct Handover {
  std::string cwd;
  std::vector<std::string> args;  // the program's path first
  bool operator==(const Handover&) const = default;
};

// The running instance's side: holds the lock and serves handovers on a thread of its own until
// destroyed. Handovers arrive only from processes of the same user. Connections are served side
// by side, each with its own time limit, so an idle or slow one never holds up another.
class InstanceGuard {
 public:
  using Receiver = std::function<void(Handover)>;

  // Becomes the running instance of `name` in `dir` (nullptr answered with `handed_over` true
  // when another instance runs and took `handover`).
  struct Outcome {
    std::unique_ptr<InstanceGuard> guard;
    bool handed_over = false;
  };
  static std::expected<Outcome, std::string> acquire(const std::filesystem::path& dir,
                                                     const std::string& name,
                                                     const Handover& handover, Receiver receiver);
  ~InstanceGuard();
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;

 private:
  InstanceGuard(int lock_fd, int listen_fd, int wake_fd[2], std::filesystem::path socket_path,
                Receiver receiver);
  void serve();

  int lock_fd_;
  int listen_fd_;
  int wake_read_;
  int wake_write_;
  std::filesystem::path socket_path_;
  Receiver receiver_;
  std::thread thread_;
};

// Called on the event loop's thread of the running instance with each later start's arguments and
// working directory.
using HandoverHandler = std::function<void(
    const AppHandle& app, const std::vector<std::string>& args, const std::string& cwd)>;

class SingleInstancePlugin final : public Plugin {
 public:
  explicit SingleInstancePlugin(HandoverHandler handler) : handler_(std::move(handler)) {}
  std::string name() const override { return "single-instance"; }
  // A later start hands over here and ends the process with exit code 0.
  std::expected<void, std::string> initialize(const AppHandle& app,
                                              const nlohmann::json& settings) override;

 private:
  HandoverHandler handler_;
  std::unique_ptr<InstanceGuard> guard_;
};

}  // namespace velka::framework::plugins
