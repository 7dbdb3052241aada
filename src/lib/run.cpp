/*
 * Assembles the application: it creates the recording manager, loads a builder with plug-ins,
 * shared state and handlers, then builds the configuration and turns both into an App. The manager
 * and the quit flag are managed as shared state, through which the window and quit handlers find
 * them later. The configuration is built on a separate thread with a larger stack while the caller
 * waits. Failures of the configuration or of the final build come back as error text.
 */
#include "lib/run.h"

#include <fmt/format.h>
#include <pthread.h>

#include <cstring>

#include "assistant/setup.h"
#include "base/thread_name.h"
#include "framework/plugins/deep_link.h"
#include "framework/plugins/notification.h"
#include "framework/plugins/opener.h"
#include "framework/plugins/process.h"
#include "framework/plugins/shell.h"
#include "framework/plugins/single_instance.h"
#include "framework/plugins/updater.h"
#include "lib/app_context.h"
#include "lib/commands/dispatcher.h"
#include "lib/embedded_assets.h"
#include "lib/quit_flag.h"
#include "lib/setup.h"
#include "lib/single_instance.h"
#include "lib/window_policy.h"
#include "recording/path_guard.h"
#include "recording/recording_manager.h"

namespace velka::lib {

namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

// Carries the input to the thread and the result back. It lives on the stack of the function that
// starts the thread, so that function must not return before the join.
struct ContextThread {
  std::shared_ptr<const framework::EmbeddedAssetTable> assets;
  std::expected<framework::Context, std::string> result = std::unexpected("not built");
};

// Has the signature pthread_create asks for; the outcome travels through the job, and the returned
// null means nothing.
void* run_context_thread(void* arg) {
  auto* job = static_cast<ContextThread*>(arg);
  base::set_current_thread_name("velka-config");
  job->result = build_app_context(job->assets);
  return nullptr;
}

// Builds the context serving `pages` on a thread with an 8 MiB stack and joins it.
std::expected<framework::Context, std::string> build_context_on_big_stack(
    const framework::EmbeddedAssetTable& pages) {
  ContextThread job;
  // The empty deleter makes this shared_ptr a mere borrow of the table. The caller's table must
  // outlive every copy of the pointer.
  job.assets = std::shared_ptr<const framework::EmbeddedAssetTable>(
      &pages, [](const framework::EmbeddedAssetTable*) {});
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextThreadStack);
  pthread_t thread;
  // pthread_create returns its error number instead of setting errno, so that value goes to
  // strerror. The attributes can be destroyed straight after the call without affecting the new
  // thread.
  const int created = pthread_create(&thread, &attr, run_context_thread, &job);
  pthread_attr_destroy(&attr);
  if (created != 0) {
    return std::unexpected(
        fmt::format("unable to create thread with 8MiB stack: {}", std::strerror(created)));
  }
  // Only after the join may job.result be read, since the thread writes to it without a lock.
  pthread_join(thread, nullptr);
  if (!job.result) {
    return std::unexpected(fmt::format("building the configuration failed during its creation: {}",
                                       job.result.error()));
  }
  // The move is spelled out because result is a member of a local, which a plain return would
  // copy.
  return std::move(job.result);
}

// A file the user picked in a dialog becomes usable by the file commands for this run.
void allow_picked_path(const framework::AppHandle& app, const std::filesystem::path& path,
                       framework::plugins::DialogKind kind) {
  const auto picked = recording::picked_files(app);
  if (kind == framework::plugins::DialogKind::kSave) {
    picked->add_save_target(path);
  } else {
    picked->add_opened(path);
  }
}

}  // namespace

std::expected<framework::App, std::string> build_application(
    std::unique_ptr<framework::Backend> backend, std::vector<std::string> args, Session session,
    framework::plugins::FileDialogs file_dialogs, const framework::EmbeddedAssetTable* pages,
    const PluginSettings& plugin_settings) {
  namespace plugins = framework::plugins;
  auto recording_manager = recording::RecordingManager::create();
  // The flag is shared: the setup step passes it to the meeting detector, while finish_recording
  // reads it through the manager.
  auto recording_active = recording_manager->recording_active();
  const bool desktop = session == Session::kDesktop;

  framework::Builder builder;
  builder.args(std::move(args));
  if (desktop)
    builder.plugin(std::make_unique<plugins::SingleInstancePlugin>(single_instance_handler));
  builder.plugin(std::make_unique<plugins::OpenerPlugin>());
  builder.plugin(std::make_unique<plugins::DeepLinkPlugin>());
  builder.plugin(
      std::make_unique<plugins::NotificationPlugin>(plugins::libnotify_notifier("velka")));
  builder.plugin(
      std::make_unique<plugins::DialogPlugin>(std::move(file_dialogs), allow_picked_path));
  builder.plugin(std::make_unique<plugins::ShellPlugin>());
  builder.plugin(std::make_unique<plugins::UpdaterPlugin>());
  builder.plugin(std::make_unique<plugins::ProcessPlugin>(finish_recording));
  builder.manage(recording_manager);
  builder.manage(std::make_shared<QuitFlag>());
  builder.invoke_handler(commands::invoke_handler);
  builder.on_window_event(on_window_event);
  // The lambda owns its copies of the steps and the flag, because it runs after this function's
  // locals are gone.
  builder.setup([steps = default_setup_steps(desktop), recording_active](
                    const framework::AppHandle& app) { setup_app(app, steps, recording_active); });
  builder.on_exit(assistant::close_store);

  auto context = build_context_on_big_stack(pages ? *pages : embedded_asset_table());
  if (!context) return std::unexpected(context.error());
  // Replaces a plug-in's whole entry without merging, so keys left out of the new settings are
  // lost. It has to happen before the context is moved into build.
  for (const auto& [plugin, settings] : plugin_settings) context->config.plugins[plugin] = settings;

  auto app = builder.build(std::move(*context), std::move(backend));
  if (!app)
    return std::unexpected(fmt::format("error while building the application: {}", app.error()));
  return app;
}

}  // namespace velka::lib
