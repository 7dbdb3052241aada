// Desktop notifications through the session's notification service (libnotify).
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "framework/app.h"

namespace velka::framework::plugins {

struct Notification {
  std::string title;
  std::optional<std::string> body;
  std::optional<std::string> icon;  // an icon name or a file path
};

// Shows one notification; may block while the notification service answers.
using Notifier = std::function<std::expected<void, std::string>(const Notification&)>;

// libnotify, registered under `app_name` on first use.
Notifier libnotify_notifier(std::string app_name);

// "plugin:notification|notify" {options: {title, body?, icon?}} shows a notification (on the
// blocking pool); "is_permission_granted" answers true, "request_permission" and
// "permission_state" answer "granted": the desktop asks no permission.
class NotificationPlugin final : public Plugin {
 public:
  explicit NotificationPlugin(Notifier notifier) : notifier_(std::move(notifier)) {}
  std::string name() const override { return "notification"; }
  std::expected<void, std::string> initialize(const AppHandle& app,
                                              const nlohmann::json& settings) override;

 private:
  Notifier notifier_;
};

}  // namespace velka::framework::plugins
