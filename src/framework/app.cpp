/*
 * Joins a window backend, plug-ins, command handlers and event listeners around one shared
 * AppCore. Builder collects the parts, and build moves them into the core, attaches the backend
 * and initialises the plug-ins; App::run then gives control to the backend until it returns an
 * exit code. Page calls enter through AppCore::invoke, which checks the origin and routes by name.
 * AppHandle is a thin shared reference through which other code reaches the core. Listeners and
 * plug-in commands have a mutex each; the other fields have no lock and are set while building.
 */
#include "framework/app.h"

#include <fmt/format.h>

#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "framework/core_commands.h"

namespace velka::framework {

class AppCore final : public PageHost {
 public:
  AppCore(Context context, std::unique_ptr<Backend> backend, std::shared_ptr<StateRegistry> state,
          std::vector<std::string> args, RuntimeSize size)
      : context_(std::move(context)),
        backend_(std::move(backend)),
        state_(std::move(state)),
        args_(std::move(args)),
        runtime_(size.workers, size.blocking_threads) {}

  void invoke(const std::string& label, const std::string& origin, const std::string& name,
              InvokeBody body, Responder responder) override;
  void window_event(const std::string& label, const WindowEvent& event) override {
    if (window_event_handler_) window_event_handler_(AppHandle(self_.lock()), label, event);
  }
  const Context& context() const override { return context_; }

  void emit_native(const Event& event) {
    // Listeners are copied out and called after the lock is released, so a listener may itself
    // listen, unlisten or emit without deadlock. One removed in between can still get this event.
    // The map is unordered, so the call order is unspecified.
    std::vector<EventListener> matching;
    {
      std::lock_guard lock(listeners_mutex_);
      for (const auto& [id, entry] : listeners_) {
        if (entry.first == event.name) matching.push_back(entry.second);
      }
    }
    for (const auto& listener : matching) listener(event);
  }

  ListenerId listen(const std::string& name, EventListener listener) {
    std::lock_guard lock(listeners_mutex_);
    // Incremented before use, so the first id is 1.
    const ListenerId id = ++next_listener_id_;
    listeners_.emplace(id, std::make_pair(name, std::move(listener)));
    return id;
  }

  void unlisten(ListenerId id) {
    std::lock_guard lock(listeners_mutex_);
    listeners_.erase(id);
  }

  // `key` has to be the full name that invoke receives, "plugin:" included, because the lookup
  // compares whole strings. Registering a key again replaces the earlier command.
  void register_plugin_command(const std::string& key, PluginCommand command) {
    std::lock_guard lock(plugin_commands_mutex_);
    plugin_commands_[key] = std::move(command);
  }

  // Members are destroyed in reverse order, so the plug-ins go first, then the runtime, and the
  // backend after both. Moving a declaration changes that.
  Context context_;
  std::unique_ptr<Backend> backend_;
  std::shared_ptr<StateRegistry> state_;
  std::vector<std::string> args_;
  Runtime runtime_;
  InvokeHandler invoke_handler_;
  WindowEventHandler window_event_handler_;
  std::vector<std::unique_ptr<Plugin>> plugins_;
  // Weak, because a shared_ptr to itself would keep the core alive for good. invoke and
  // window_event lock it to make their handles.
  std::weak_ptr<AppCore> self_;

 private:
  std::mutex listeners_mutex_;
  std::unordered_map<ListenerId, std::pair<std::string, EventListener>> listeners_;
  ListenerId next_listener_id_ = 0;
  std::mutex plugin_commands_mutex_;
  std::unordered_map<std::string, PluginCommand> plugin_commands_;

  friend class AppHandle;
  std::optional<PluginCommand> plugin_command(const std::string& key) {
    std::lock_guard lock(plugin_commands_mutex_);
    auto it = plugin_commands_.find(key);
    if (it == plugin_commands_.end()) return std::nullopt;
    // Returns a copy so that the command runs outside the lock and can register further commands.
    return it->second;
  }
};

void AppCore::invoke(const std::string& label, const std::string& origin, const std::string& name,
                     InvokeBody body, Responder responder) {
  // An exact string match, made before anything else so that a foreign origin reaches neither the
  // access check nor a handler.
  if (origin != kAppOrigin) {
    responder.reject(fmt::format("Origin {} is not allowed to call commands", origin));
    return;
  }
  const AppHandle app(self_.lock());
  // The responder is passed without a move because the rejections below still use it.
  CommandCall call{name, std::move(body), label, responder};
  if (name.starts_with("plugin:")) {
    if (context_.access) {
      // Comes before the lookup, so a refused window gets the access error whether or not the
      // command exists.
      if (auto allowed = context_.access->authorize(name, label); !allowed) {
        responder.reject(allowed.error());
        return;
      }
    }
    if (auto command = plugin_command(name)) {
      (*command)(app, std::move(call));
      return;
    }
  } else if (invoke_handler_ && invoke_handler_(app, std::move(call))) {
    return;
  }
  responder.reject(fmt::format("Command {} not found", name));
}

AppHandle::AppHandle(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

StateRegistry& AppHandle::state() const { return *core_->state_; }

void AppHandle::emit(const std::string& name, const std::string& payload_json) const {
  core_->emit_native(Event{name, payload_json});
  core_->backend_->deliver_event(std::nullopt, name, payload_json);
}

void AppHandle::emit_to(const std::string& label, const std::string& name,
                        const std::string& payload_json) const {
  // The label narrows only the delivery to windows; native listeners get the event whatever the
  // label, and they run first, on the calling thread.
  core_->emit_native(Event{name, payload_json});
  core_->backend_->deliver_event(label, name, payload_json);
}

ListenerId AppHandle::listen(const std::string& name, EventListener listener) const {
  return core_->listen(name, std::move(listener));
}

void AppHandle::unlisten(ListenerId id) const { core_->unlisten(id); }

Backend& AppHandle::windows() const { return *core_->backend_; }

bool AppHandle::has_window(const std::string& label) const {
  for (const auto& existing : core_->backend_->window_labels()) {
    if (existing == label) return true;
  }
  return false;
}

Runtime& AppHandle::runtime() const { return core_->runtime_; }
const Context& AppHandle::context() const { return core_->context_; }
const std::vector<std::string>& AppHandle::args() const { return core_->args_; }

std::expected<std::filesystem::path, std::string> AppHandle::app_data_dir() const {
  return data_dir_for(core_->context_.config.identifier);
}

void AppHandle::register_plugin_command(const std::string& key, PluginCommand command) const {
  core_->register_plugin_command(key, std::move(command));
}

void AppHandle::exit(int code) const { core_->backend_->exit(code); }

App::App(std::shared_ptr<AppCore> core, SetupHook setup, ExitHook on_exit)
    : core_(std::move(core)),
      handle_(core_),
      setup_(std::move(setup)),
      on_exit_(std::move(on_exit)) {}

int App::run() {
  // The callback captures `this`, so the App has to stay in place until the backend's run returns.
  const int code = core_->backend_->run([this] {
    for (const auto& window : core_->context_.config.windows) {
      // A window that fails is logged and the rest are still created, so setup may run with some
      // or all of them absent.
      if (auto created = core_->backend_->create_window(window); !created) {
        fmt::print(stderr, "[Window] failed to create window {}: {}\n", window.label,
                   created.error());
      }
    }
    if (setup_) setup_(handle_);
  });
  // Runs after the backend's loop has returned but while the core still exists, so the handle
  // remains usable.
  if (on_exit_) on_exit_(handle_);
  return code;
}

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::invoke_handler(InvokeHandler handler) {
  invoke_handler_ = std::move(handler);
  return *this;
}

Builder& Builder::on_window_event(WindowEventHandler handler) {
  window_event_handler_ = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

Builder& Builder::on_exit(ExitHook hook) {
  on_exit_ = std::move(hook);
  return *this;
}

Builder& Builder::args(std::vector<std::string> args) {
  args_ = std::move(args);
  return *this;
}

Builder& Builder::runtime_size(RuntimeSize size) {
  runtime_size_ = size;
  return *this;
}

// Moves the collected arguments, handlers, hooks and plug-ins out of the builder, so a second call
// would not have them. `state_` is shared instead: values put there through the builder are the
// ones AppHandle::state reaches.
std::expected<App, std::string> Builder::build(Context context, std::unique_ptr<Backend> backend) {
  auto core = std::make_shared<AppCore>(std::move(context), std::move(backend), state_,
                                        std::move(args_), runtime_size_);
  // Both this and the handlers have to be in place before attach, which gives the backend a
  // pointer through which it can call invoke.
  core->self_ = core;
  core->invoke_handler_ = std::move(invoke_handler_);
  core->window_event_handler_ = std::move(window_event_handler_);
  core->backend_->attach(core.get());
  const AppHandle handle(core);
  // Done before the plug-ins start, so a plug-in that registers the same key replaces the core
  // command.
  register_core_commands(handle);
  core->plugins_ = std::move(plugins_);
  for (const auto& plugin : core->plugins_) {
    const auto& settings = core->context_.config.plugins;
    auto entry = settings.find(plugin->name());
    // A default-constructed value is JSON null, which is what a plug-in without configured
    // settings receives.
    const nlohmann::json none;
    if (auto ready = plugin->initialize(handle, entry == settings.end() ? none : entry->second);
        !ready) {
      // The first failure ends the build: later plug-ins are not initialised, and the local
      // references to the core are dropped.
      return std::unexpected(
          fmt::format("plug-in {} failed to initialise: {}", plugin->name(), ready.error()));
    }
  }
  return App(std::move(core), std::move(setup_), std::move(on_exit_));
}

std::expected<std::filesystem::path, std::string> data_dir_for(const std::string& identifier) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative or empty XDG_DATA_HOME is ignored. With "/data" and the identifier "demo" the
  // answer is "/data/demo"; with only HOME="/home/u" it is "/home/u/.local/share/demo". The
  // directory is not created here.
  if (xdg != nullptr && std::filesystem::path(xdg).is_absolute()) {
    return std::filesystem::path(xdg) / identifier;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return std::unexpected("unknown path");
  return std::filesystem::path(home) / ".local" / "share" / identifier;
}

}  // namespace velka::framework
