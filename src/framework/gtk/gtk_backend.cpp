/*
 * Runs the GTK main loop and lets other threads ask for window, monitor and tray work. The window
 * table is touched on the main thread alone: `on_main` runs work at once there, and from another
 * thread queues it and waits, while `post` queues without waiting. One idle source drains the
 * queue. `run` must be entered on the thread that constructed the backend, and blocks until
 * `exit`; afterwards it finishes leftover work, tears down the windows and refuses newly queued
 * tasks. `queue_mutex_` guards the queue, its source id, the exit code and the end flag.
 */
#include "framework/gtk/gtk_backend.h"

#include <fmt/format.h>
#include <gtk/gtk.h>

#include <future>

#include "framework/app.h"
#include "framework/asset_protocol.h"
#include "framework/gtk/bridge_script.h"
#include "framework/gtk/monitors.h"
#include "framework/gtk/page_server.h"
#include "framework/gtk/tray_appindicator.h"
#include "framework/gtk/web_window.h"

namespace velka::framework::gtk {

namespace {

constexpr std::string_view kLoopEnded = "the event loop has ended";

std::unexpected<std::string> loop_ended() { return std::unexpected(std::string(kLoopEnded)); }

}  // namespace

std::expected<std::unique_ptr<GtkBackend>, std::string> GtkBackend::create() {
  if (auto display = open_display(); !display) return std::unexpected(display.error());
  return create_without_display();
}

std::unique_ptr<GtkBackend> GtkBackend::create_without_display() {
  return std::unique_ptr<GtkBackend>(new GtkBackend());
}

Status GtkBackend::open_display() {
  // X11 first: windows are placed by position, which Wayland does not allow.
  gdk_set_allowed_backends("x11,wayland");
  // The allowed backends count only while no display is open, hence the order. `gtk_init_check`
  // reports failure, where `gtk_init` would end the process.
  if (!gtk_init_check(nullptr, nullptr)) {
    return std::unexpected(
        "cannot open a display: the window needs an X11 or Wayland session (is DISPLAY set?)");
  }
  return {};
}

// The thread that constructs the backend becomes its main thread. The trays get `post` so that
// they can hand work to that thread.
GtkBackend::GtkBackend()
    : main_thread_(std::this_thread::get_id()),
      trays_(std::make_unique<AppIndicatorTrays>(
          [this](std::function<void()> task) { post(std::move(task)); })) {}

GtkBackend::~GtkBackend() {
  // Under the lock, no `enqueue` can add a source between setting the flag and removing the old
  // one. The source holds a bare `this` and must not fire after destruction.
  std::lock_guard lock(queue_mutex_);
  loop_ended_ = true;
  if (drain_source_ != 0) g_source_remove(drain_source_);
}

bool GtkBackend::on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

bool GtkBackend::enqueue(std::function<void()> task) {
  std::lock_guard lock(queue_mutex_);
  if (loop_ended_) return false;
  queue_.push_back(std::move(task));
  // One pending source is enough: three tasks queued before the loop turns run in one drain. The
  // default priority, higher than an idle source's usual one, keeps tasks from waiting behind
  // redraws.
  if (drain_source_ == 0) {
    drain_source_ = g_idle_add_full(G_PRIORITY_DEFAULT, &GtkBackend::drain, this, nullptr);
  }
  return true;
}

gboolean GtkBackend::drain(gpointer self) {
  static_cast<GtkBackend*>(self)->run_queued();
  return G_SOURCE_REMOVE;
}

void GtkBackend::run_queued() {
  std::deque<std::function<void()>> tasks;
  {
    // The queue is swapped out under the lock and run without it, so a task may queue more work
    // without a deadlock. Clearing `drain_source_` first makes that work schedule a source of its
    // own.
    std::lock_guard lock(queue_mutex_);
    tasks.swap(queue_);
    drain_source_ = 0;
  }
  for (auto& task : tasks) task();
}

void GtkBackend::post(std::function<void()> task) { enqueue(std::move(task)); }

template <typename R>
R GtkBackend::on_main(std::function<R()> work, R ended) const {
  // Waiting here on the main thread would block the very thread that has to run the work.
  if (on_main_thread()) return work();
  // `std::function` needs a copyable callable and a promise is not copyable, so it is shared
  // through a pointer.
  auto answer = std::make_shared<std::promise<R>>();
  auto future = answer->get_future();
  auto* self = const_cast<GtkBackend*>(this);
  if (!self->enqueue([answer, work = std::move(work)] { answer->set_value(work()); })) {
    return ended;
  }
  try {
    return future.get();
  } catch (const std::future_error&) {  // dropped unrun with the backend
    return ended;
  }
}

template <typename R, typename F>
std::expected<R, std::string> GtkBackend::with_window(const std::string& label, F&& change) const {
  using Result = std::expected<R, std::string>;
  // References are enough because `on_main` returns only when the work has run or was refused. The
  // lookup sits inside the work since `windows_` belongs to the main thread.
  return on_main<Result>(
      [this, &label, &change]() -> Result {
        WebWindow* window = find(label);
        if (window == nullptr) return std::unexpected(fmt::format("window `{}` not found", label));
        return change(*window);
      },
      loop_ended());
}

WebWindow* GtkBackend::find(const std::string& label) const {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

int GtkBackend::run(std::function<void()> on_started) {
  {
    std::lock_guard lock(queue_mutex_);
    if (exit_code_) {  // exit was asked for before the loop started
      loop_ended_ = true;
      return *exit_code_;
    }
    // Placed in front so that startup runs before tasks posted ahead of the loop's start.
    queue_.push_front(std::move(on_started));
    if (drain_source_ == 0) {
      drain_source_ = g_idle_add_full(G_PRIORITY_DEFAULT, &GtkBackend::drain, this, nullptr);
    }
  }
  gtk_main();

  // Work queued before the end still runs, so that nobody waits for it forever.
  std::deque<std::function<void()>> remaining;
  {
    std::lock_guard lock(queue_mutex_);
    // The flag is set in the same locked section that empties the queue, so no task can slip in
    // between and stay unrun.
    loop_ended_ = true;
    remaining.swap(queue_);
    if (drain_source_ != 0) g_source_remove(drain_source_);
    drain_source_ = 0;
  }
  for (auto& task : remaining) task();
  quit_signals_.stop();
  // Windows go first, while the page server whose context they use still exists.
  windows_.clear();
  page_server_.reset();
  trays_.reset();
  std::lock_guard lock(queue_mutex_);
  return exit_code_.value_or(0);
}

void GtkBackend::exit(int code) {
  {
    std::lock_guard lock(queue_mutex_);
    // The first code wins: `exit(3)` followed by `exit(0)` makes `run` return 3.
    if (!exit_code_) exit_code_ = code;
  }
  enqueue([] {
    // This task may also run after the loop has ended, where `gtk_main_quit` has no loop to quit.
    if (gtk_main_level() > 0) gtk_main_quit();
  });
}

Status GtkBackend::on_quit_signal(QuitSignalHandler on_signal) {
  quit_signals_.watch([this, on_signal = std::move(on_signal)](int signal) {
    // The handler is copied into the task because GlibQuitSignals destroys its wrapper once the
    // signal callback returns, before the task runs.
    post([on_signal, signal] { on_signal(signal); });
  });
  return {};
}

void GtkBackend::ensure_page_server() {
  // Built with the first window and shared by later ones. It reads `host_`, which must be set by
  // then.
  if (page_server_) return;
  const Context& context = host_->context();
  std::optional<std::filesystem::path> website_data;
  if (auto base = data_dir_for(context.config.identifier)) {
    website_data = *base / "webview";
  } else {
    fmt::print(stderr, "[Window] no data folder ({}); website data is not kept\n", base.error());
  }
  page_server_ = std::make_unique<PageServer>(
      context.assets, website_data,
      [this](WebKitWebView* view, const std::string& name) { return take_parcel(view, name); });
}

std::optional<Bytes> GtkBackend::take_parcel(WebKitWebView* view, const std::string& name) const {
  for (const auto& [label, window] : windows_) {
    if (window->view() == view) return window->take_parcel(name);
  }
  return std::nullopt;
}

Status GtkBackend::create_window(const WindowConfig& config) {
  return on_main<Status>(
      [this, &config]() -> Status {
        // Checked before construction, because `emplace` leaves an existing entry alone but its
        // argument would already have built a second window.
        if (windows_.contains(config.label)) {
          return std::unexpected(
              fmt::format("a window with label `{}` already exists", config.label));
        }
        auto url = app_url(config.url);
        if (!url) return std::unexpected(url.error());
        ensure_page_server();
        WindowSite site;
        site.host = host_;
        site.context = page_server_->context();
        site.icon = &host_->context().default_window_icon;
        site.open_external = [this](const std::string& label, const std::string& link) {
          open_external(label, link);
        };
        site.in_window = [this](const std::string& label, std::uint64_t serial,
                                std::function<void(WebWindow&)> work) {
          in_window(label, serial, std::move(work));
        };
        // Erasing the entry destroys the WebWindow, so nothing may use the window after this
        // callback.
        site.destroyed = [this](const std::string& label) { windows_.erase(label); };
        // A new serial for each window tells it from an earlier one with the same label;
        // `in_window` relies on that.
        windows_.emplace(config.label,
                         std::make_unique<WebWindow>(config, *url, ++next_serial_, site));
        return {};
      },
      loop_ended());
}

std::vector<std::string> GtkBackend::window_labels() const {
  return on_main<std::vector<std::string>>(
      [this] {
        std::vector<std::string> labels;
        for (const auto& [label, window] : windows_) labels.push_back(label);
        return labels;
      },
      {});
}

Status GtkBackend::evaluate_script(const std::string& label, const std::string& script) {
  return with_window<void>(label, [&script](WebWindow& window) -> Status {
    window.evaluate(script);
    return {};
  });
}

std::expected<bool, std::string> GtkBackend::page_listens(const std::string& label,
                                                          const std::string& event) const {
  return with_window<bool>(label, [&event](WebWindow& window) -> std::expected<bool, std::string> {
    return window.listens_to(event);
  });
}

Status GtkBackend::show(const std::string& label) {
  return with_window<void>(label, [](WebWindow& window) -> Status {
    gtk_widget_show_all(GTK_WIDGET(window.window()));
    return {};
  });
}

Status GtkBackend::hide(const std::string& label) {
  return with_window<void>(label, [](WebWindow& window) -> Status {
    gtk_widget_hide(GTK_WIDGET(window.window()));
    return {};
  });
}

// Destroys the window outright, whereas `request_close` lets the window handle the request itself.
Status GtkBackend::close(const std::string& label) {
  return with_window<void>(label, [](WebWindow& window) -> Status {
    window.destroy();
    return {};
  });
}

Status GtkBackend::minimize(const std::string& label) {
  return with_window<void>(label, [](WebWindow& window) -> Status {
    gtk_window_iconify(window.window());
    return {};
  });
}

Status GtkBackend::unminimize(const std::string& label) {
  return with_window<void>(label, [](WebWindow& window) -> Status {
    gtk_window_deiconify(window.window());
    return {};
  });
}

Status GtkBackend::set_focus(const std::string& label) {
  return with_window<void>(label, [](WebWindow& window) -> Status {
    // Presenting also shows a hidden window and restores a minimized one.
    gtk_window_present(window.window());
    return {};
  });
}

Status GtkBackend::set_always_on_top(const std::string& label, bool on_top) {
  return with_window<void>(label, [on_top](WebWindow& window) -> Status {
    gtk_window_set_keep_above(window.window(), on_top);
    return {};
  });
}

Status GtkBackend::set_size(const std::string& label, LogicalSize size) {
  return with_window<void>(label, [size](WebWindow& window) -> Status {
    window.resize(size);
    return {};
  });
}

Status GtkBackend::set_min_size(const std::string& label, std::optional<LogicalSize> size) {
  return with_window<void>(label, [size](WebWindow& window) -> Status {
    window.set_min_size(size);
    return {};
  });
}

Status GtkBackend::set_position(const std::string& label, LogicalPosition position) {
  return with_window<void>(label, [position](WebWindow& window) -> Status {
    // GTK takes whole logical units; rounding sends 100.5 to 101.
    gtk_window_move(window.window(), static_cast<int>(std::lround(position.x)),
                    static_cast<int>(std::lround(position.y)));
    return {};
  });
}

Status GtkBackend::set_physical_position(const std::string& label, PhysicalPosition position) {
  return with_window<void>(label, [position](WebWindow& window) -> Status {
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window.window()));
    // The division drops the remainder: at scale 2, x = 1921 is moved to 960, which
    // `outer_position` would report as 1920.
    gtk_window_move(window.window(), position.x / scale, position.y / scale);
    return {};
  });
}

std::expected<bool, std::string> GtkBackend::is_visible(const std::string& label) const {
  return with_window<bool>(label, [](WebWindow& window) -> std::expected<bool, std::string> {
    // This is GTK's shown flag, so a minimized window still counts as visible.
    return gtk_widget_get_visible(GTK_WIDGET(window.window()));
  });
}

std::expected<bool, std::string> GtkBackend::is_minimized(const std::string& label) const {
  return with_window<bool>(label, [](WebWindow& window) -> std::expected<bool, std::string> {
    // There is no GdkWindow until the window is realized; a window never shown is thus not
    // minimized.
    GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(window.window()));
    return shown != nullptr && (gdk_window_get_state(shown) & GDK_WINDOW_STATE_ICONIFIED) != 0;
  });
}

std::expected<double, std::string> GtkBackend::scale_factor(const std::string& label) const {
  return with_window<double>(label, [](WebWindow& window) -> std::expected<double, std::string> {
    return gtk_widget_get_scale_factor(GTK_WIDGET(window.window()));
  });
}

std::expected<PhysicalSize, std::string> GtkBackend::inner_size(const std::string& label) const {
  return with_window<PhysicalSize>(
      label, [](WebWindow& window) -> std::expected<PhysicalSize, std::string> {
        const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window.window()));
        int width = 0;
        int height = 0;
        gtk_window_get_size(window.window(), &width, &height);
        return PhysicalSize{static_cast<std::uint32_t>(width * scale),
                            static_cast<std::uint32_t>(height * scale)};
      });
}

std::expected<PhysicalPosition, std::string> GtkBackend::outer_position(
    const std::string& label) const {
  return with_window<PhysicalPosition>(
      label, [](WebWindow& window) -> std::expected<PhysicalPosition, std::string> {
        const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window.window()));
        int x = 0;
        int y = 0;
        gtk_window_get_position(window.window(), &x, &y);
        return PhysicalPosition{x * scale, y * scale};
      });
}

std::expected<std::optional<Monitor>, std::string> GtkBackend::current_monitor(
    const std::string& label) const {
  return with_window<std::optional<Monitor>>(
      label, [](WebWindow& window) -> std::expected<std::optional<Monitor>, std::string> {
        return monitor_of(window.window());
      });
}

std::optional<Monitor> GtkBackend::primary_monitor() const {
  return on_main<std::optional<Monitor>>([] { return gtk::primary_monitor(); }, std::nullopt);
}

std::vector<Monitor> GtkBackend::available_monitors() const {
  return on_main<std::vector<Monitor>>([] { return all_monitors(); }, {});
}

std::optional<PhysicalPosition> GtkBackend::cursor_position() const {
  return on_main<std::optional<PhysicalPosition>>([] { return gtk::cursor_position(); },
                                                  std::nullopt);
}

void GtkBackend::request_close(const std::string& label) {
  // Posted even from the main thread, so the closing starts only after the caller has returned to
  // the loop. A label without a window is ignored.
  post([this, label] {
    if (WebWindow* window = find(label)) window->request_close();
  });
}

Status GtkBackend::start_dragging(const std::string& label) {
  return with_window<void>(label, [](WebWindow& window) { return window.start_dragging(); });
}

void GtkBackend::set_page_listening(const std::string& label, const std::string& event,
                                    bool listening) {
  auto change = [this, label, event, listening] {
    if (WebWindow* window = find(label)) window->set_listening(event, listening);
  };
  // On the main thread the change is in force before this returns, so a `listen` command run there
  // answers only once the page is registered. Elsewhere it is queued behind earlier tasks.
  if (on_main_thread()) {
    change();
  } else {
    post(std::move(change));
  }
}

void GtkBackend::set_url_opener(UrlOpener opener) {
  std::lock_guard lock(opener_mutex_);
  url_opener_ = std::move(opener);
}

void GtkBackend::open_external(const std::string& label, const std::string& url) {
  UrlOpener opener;
  {
    // The opener is copied under the lock and called outside it, so it may take its time or call
    // `set_url_opener` without a deadlock.
    std::lock_guard lock(opener_mutex_);
    opener = url_opener_;
  }
  if (opener) {
    opener(label, url);
  } else {
    fmt::print(stderr, "[Window] {}: no URL opener; dropped the link to {}\n", label, url);
  }
}

void GtkBackend::in_window(const std::string& label, std::uint64_t serial,
                           std::function<void(WebWindow&)> work) {
  auto run = [this, label, serial, work = std::move(work)] {
    WebWindow* window = find(label);
    // Work meant for a closed window must not reach its successor: if "main" with serial 1 is
    // replaced by serial 2, work for serial 1 is dropped.
    if (window != nullptr && window->serial() == serial) work(*window);
  };
  if (on_main_thread()) {
    run();
  } else {
    post(std::move(run));
  }
}

void GtkBackend::deliver_event(const std::optional<std::string>& target, const std::string& name,
                               const std::string& payload_json) {
  auto deliver = [this, target, name, payload_json] {
    std::optional<std::string> script;
    for (const auto& [label, window] : windows_) {
      // No target means every window; either way, only those listening for the event are served.
      if ((target && *target != label) || !window->listens_to(name)) continue;
      // The script is built for the first listener and reused, and not at all when nobody listens.
      if (!script) script = dispatch_script(name, payload_json);
      window->evaluate(*script);
    }
  };
  if (on_main_thread()) {
    deliver();
  } else {
    post(std::move(deliver));
  }
}

Status GtkBackend::create_tray(TrayIconConfig config) {
  return on_main<Status>(
      [this, &config]() -> Status {
        // `run` drops the trays at its end, and on the main thread `on_main` runs work even after
        // that.
        if (!trays_) return loop_ended();
        return trays_->add(std::move(config));
      },
      loop_ended());
}

}  // namespace velka::framework::gtk
