#include "run.h"

#include <fmt/format.h>
#include <pthread.h>

#include <cstring>

#include "activity_store/setup.h"
#include "app_context.h"
#include "commands/dispatcher.h"
#include "embedded_assets.h"
#include "framework/gtk/gtk_backend.h"
#include "quit_flag.h"
#include "recording/recording_manager.h"

namespace velka::lib {

namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

struct ContextThread {
  std::shared_ptr<const framework::EmbeddedAssetTable> assets;
  std::expected<framework::Context, std::string> result = std::unexpected("not built");
};

void* run_context_thread(void* arg) {
  auto* job = static_cast<ContextThread*>(arg);
  pthread_setname_np(pthread_self(), "velka-config");
  job->result = build_app_context(job->assets);
  return nullptr;
}

// Builds the context on a thread with an 8 MiB stack and joins it.
std::expected<framework::Context, std::string> build_context_on_big_stack() {
  ContextThread job;
  job.assets = std::shared_ptr<const framework::EmbeddedAssetTable>(
      &embedded_asset_table(), [](const framework::EmbeddedAssetTable*) {});
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextThreadStack);
  pthread_t thread;
  const int created = pthread_create(&thread, &attr, run_context_thread, &job);
  pthread_attr_destroy(&attr);
  if (created != 0) {
    return std::unexpected(
        fmt::format("unable to create thread with 8MiB stack: {}", std::strerror(created)));
  }
  pthread_join(thread, nullptr);
  if (!job.result) {
    return std::unexpected(fmt::format("building the configuration failed during its creation: {}",
                                       job.result.error()));
  }
  return std::move(job.result);
}

}  // namespace

std::expected<framework::App, std::string> build_application(
    std::unique_ptr<framework::Backend> backend, std::vector<std::string> args) {
  auto recording_manager = recording::RecordingManager::create();

  framework::Builder builder;
  builder.args(std::move(args));
  builder.manage(recording_manager);
  builder.manage(std::make_shared<QuitFlag>());
  builder.invoke_handler(commands::invoke_handler);
  builder.setup([](const framework::AppHandle& app) { activity_store::open_and_manage(app); });

  auto context = build_context_on_big_stack();
  if (!context) return std::unexpected(context.error());

  auto app = builder.build(std::move(*context), std::move(backend));
  if (!app)
    return std::unexpected(fmt::format("error while building the application: {}", app.error()));
  return app;
}

int run(std::vector<std::string> args) {
  auto backend = framework::gtk::GtkBackend::create();
  if (!backend) {
    fmt::print(stderr, "velka: {}\n", backend.error());
    return 1;
  }
  auto app = build_application(std::move(*backend), std::move(args));
  if (!app) {
    fmt::print(stderr, "{}\n", app.error());
    return 101;
  }
  return app->run();
}

}  // namespace velka::lib
