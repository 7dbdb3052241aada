// The application framework: a builder with plug-ins, state, handlers, and the running application.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/backend.h"
#include "framework/command.h"
#include "framework/context.h"
#include "framework/runtime.h"
#include "framework/state.h"

namespace velka::framework {

class AppCore;

struct Event {
  std::string name;
  std::string payload_json;
};
using EventListener = std::function<void(const Event&)>;
using ListenerId = std::uint64_t;

// Serves one "plugin:group|command" call; answers through the call's responder.
using PluginCommand = std::function<void(const AppHandle& app, CommandCall call)>;

// A cheap, copyable handle on the running application, usable from any thread.
class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<AppCore> core);

  StateRegistry& state() const;
  template <typename T>
  std::shared_ptr<T> try_state() const {
    return state().template try_get<T>();
  }
  template <typename T>
  bool manage(std::shared_ptr<T> value) const {
    return state().manage(std::move(value));
  }

  // Events go to the native listeners and to the pages.
  void emit(const std::string& name, const std::string& payload_json) const;
  void emit_to(const std::string& label, const std::string& name,
               const std::string& payload_json) const;
  ListenerId listen(const std::string& name, EventListener listener) const;
  void unlisten(ListenerId id) const;

  // Window operations; safe from any thread.
  Backend& windows() const;
  bool has_window(const std::string& label) const;

  Runtime& runtime() const;
  const Context& context() const;
  const std::vector<std::string>& args() const;

  // The per-user data folder named after the identifier, under XDG_DATA_HOME.
  std::expected<std::filesystem::path, std::string> app_data_dir() const;

  void register_plugin_command(const std::string& key, PluginCommand command) const;
  void exit(int code) const;

 private:
  std::shared_ptr<AppCore> core_;
};

class Plugin {
 public:
  virtual ~Plugin() = default;
  virtual std::string name() const = 0;
  // Called in registration order while the application is built; `settings` is the plug-in's
  // entry of the configuration, or null.
  virtual std::expected<void, std::string> initialize(const AppHandle& app,
                                                      const nlohmann::json& settings) = 0;
};

// The application's command handler: true when it owns the name (and then answers the call).
using InvokeHandler = std::function<bool(const AppHandle& app, CommandCall call)>;
using WindowEventHandler =
    std::function<void(const AppHandle& app, const std::string& label, const WindowEvent& event)>;
using SetupHook = std::function<void(const AppHandle& app)>;
using ExitHook = std::function<void(const AppHandle& app)>;

class App {
 public:
  // Runs the event loop: creates the configured windows, calls the set-up step, then serves until
  // exit, and calls the exit hook once the loop has ended. Returns the exit code.
  int run();
  const AppHandle& handle() const { return handle_; }

 private:
  friend class Builder;
  App(std::shared_ptr<AppCore> core, SetupHook setup, ExitHook on_exit);
  std::shared_ptr<AppCore> core_;
  AppHandle handle_;
  SetupHook setup_;
  ExitHook on_exit_;
};

struct RuntimeSize {
  std::size_t workers = 4;
  std::size_t blocking_threads = 16;
};

class Builder {
 public:
  Builder& plugin(std::unique_ptr<Plugin> plugin);
  template <typename T>
  Builder& manage(std::shared_ptr<T> value) {
    state_->manage(std::move(value));
    return *this;
  }
  Builder& invoke_handler(InvokeHandler handler);
  Builder& on_window_event(WindowEventHandler handler);
  Builder& setup(SetupHook hook);
  // Called on the event loop's thread after the loop has ended, before run() returns.
  Builder& on_exit(ExitHook hook);
  Builder& args(std::vector<std::string> args);
  Builder& runtime_size(RuntimeSize size);

  // Builds the application and initialises the plug-ins in registration order.
  std::expected<App, std::string> build(Context context, std::unique_ptr<Backend> backend);

 private:
  std::vector<std::unique_ptr<Plugin>> plugins_;
  std::shared_ptr<StateRegistry> state_ = std::make_shared<StateRegistry>();
  InvokeHandler invoke_handler_;
  WindowEventHandler window_event_handler_;
  SetupHook setup_;
  ExitHook on_exit_;
  std::vector<std::string> args_;
  RuntimeSize runtime_size_;
};

// The data folder for `identifier` from the environment: $XDG_DATA_HOME, else ~/.local/share.
std::expected<std::filesystem::path, std::string> data_dir_for(const std::string& identifier);

}  // namespace velka::framework
