/*
 * Registers the notification commands and supplies the libnotify backend they can use. A "notify"
 * call is checked in the command handler, shown on the blocking pool and answered from the
 * completion callback, while the permission commands answer at once with fixed values. The
 * backend's calls run one at a time under a mutex that its copies share.
 */
#include "framework/plugins/notification.h"

#include <libnotify/notify.h>

#include <mutex>

#include "base/json_text.h"

namespace velka::framework::plugins {

namespace {

// The outer error means a wrong type, the inner nullopt a missing or null value: {"body": null}
// equals no body, while {"body": 5} fails with "body must be a string".
std::expected<std::optional<std::string>, std::string> optional_text(const nlohmann::json& options,
                                                                     const char* key) {
  if (!options.contains(key) || options[key].is_null()) return std::nullopt;
  if (!options[key].is_string()) return std::unexpected(std::string(key) + " must be a string");
  return options[key].get<std::string>();
}

std::expected<Notification, std::string> notification_from(const InvokeBody& body) {
  const auto* args = std::get_if<nlohmann::json>(&body);
  // Each lookup follows its own `contains` check, since indexing a const JSON object with a
  // missing key is undefined.
  if (args == nullptr || !args->is_object() || !args->contains("options") ||
      !(*args)["options"].is_object()) {
    return std::unexpected("invalid args `options` for command `notify`: expected an object");
  }
  const auto& options = (*args)["options"];
  if (!options.contains("title") || !options["title"].is_string()) {
    return std::unexpected("a notification needs a title");
  }
  auto body_text = optional_text(options, "body");
  if (!body_text) return std::unexpected(body_text.error());
  auto icon = optional_text(options, "icon");
  if (!icon) return std::unexpected(icon.error());
  return Notification{options["title"].get<std::string>(), *body_text, *icon};
}

void answer_with(CommandCall& call, std::string json_text) {
  call.responder.respond(JsonAnswer{std::move(json_text)});
}

}  // namespace

Notifier libnotify_notifier(std::string app_name) {
  // Held by shared_ptr because std::function needs a copyable callable and a mutex is not; copies
  // of the notifier then lock the same mutex.
  auto mutex = std::make_shared<std::mutex>();
  return [app_name = std::move(app_name),
          mutex](const Notification& notification) -> std::expected<void, std::string> {
    std::lock_guard lock(*mutex);
    // Checked on each call, so a failed initialization is tried again with the next notification.
    if (!notify_is_initted() && !notify_init(app_name.c_str())) {
      return std::unexpected("the notification service could not be reached");
    }
    NotifyNotification* shown = notify_notification_new(
        notification.title.c_str(), notification.body ? notification.body->c_str() : nullptr,
        notification.icon ? notification.icon->c_str() : nullptr);
    GError* error = nullptr;
    const bool ok = notify_notification_show(shown, &error);
    // Drops the reference taken at creation on both paths; `error` is a separate object and stays
    // readable.
    g_object_unref(shown);
    if (!ok) {
      // The text is copied before the GError that owns it is freed.
      std::string message = error ? error->message : "the notification was not shown";
      if (error) g_error_free(error);
      return std::unexpected(message);
    }
    return {};
  };
}

std::expected<void, std::string> NotificationPlugin::initialize(const AppHandle& app,
                                                                const nlohmann::json&) {
  // The handler owns a copy of the notifier and so does not depend on the plug-in object.
  app.register_plugin_command(
      "plugin:notification|notify", [notifier = notifier_](const AppHandle& app, CommandCall call) {
        auto notification = notification_from(call.body);
        if (!notification) return void(call.responder.reject(notification.error()));
        using Shown = std::expected<void, std::string>;
        // The result has two layers: the outer one reports that the job itself failed, the inner
        // one is what the notifier returned. Both must hold before the call is answered with null.
        app.runtime().spawn_blocking<Shown>(
            [notifier, notification = std::move(*notification)] { return notifier(notification); },
            [call](std::expected<Shown, std::string> shown) mutable {
              if (!shown) return void(call.responder.reject(shown.error()));
              if (!*shown) return void(call.responder.reject(shown->error()));
              answer_with(call, "null");
            });
      });
  app.register_plugin_command(
      "plugin:notification|is_permission_granted",
      [](const AppHandle&, CommandCall call) { answer_with(call, "true"); });
  for (const char* key :
       {"plugin:notification|request_permission", "plugin:notification|permission_state"}) {
    app.register_plugin_command(key, [](const AppHandle&, CommandCall call) {
      answer_with(call, base::json_quote("granted"));
    });
  }
  return {};
}

}  // namespace velka::framework::plugins
