// What a desktop backend offers the framework: an event loop on the main thread, windows with
// web views addressed by label, and delivery of events to pages.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "framework/command.h"
#include "framework/context.h"
#include "framework/quit_signals.h"
#include "framework/tray.h"
#include "framework/window.h"

namespace velka::framework {

using Status = std::expected<void, std::string>;

// Calls from pages into the framework, implemented by the application core.
class PageHost {
 public:
  virtual ~PageHost() = default;
  // A page of window `label`, served from `origin`, calls command `name`.
  virtual void invoke(const std::string& label, const std::string& origin, const std::string& name,
                      InvokeBody body, Responder responder) = 0;
  // The window-event policy: called on the main thread.
  virtual void window_event(const std::string& label, const WindowEvent& event) = 0;
  // What the pages are served from (the asset table) and the identifier naming the data folder.
  virtual const Context& context() const = 0;
};

// Receives the address of a link that a page of window `label` opens outside its web view.
using UrlOpener = std::function<void(const std::string& label, const std::string& url)>;

class Backend {
 public:
  virtual ~Backend() = default;

  virtual void attach(PageHost* host) = 0;
  // Runs the event loop on the calling thread; `on_started` runs first, inside the loop.
  // Returns the exit code given to exit().
  virtual int run(std::function<void()> on_started) = 0;
  // Queues `task` to run on the event-loop thread. Safe from any thread.
  virtual void post(std::function<void()> task) = 0;
  virtual bool on_main_thread() const = 0;
  virtual void exit(int code) = 0;
  // Until the event loop ends, the quit signals (kQuitSignals) ask the application to quit instead
  // of ending the process: the first of them queues `on_signal` for the event-loop thread, with
  // its number, and gives them their usual effect back, so a second one ends a process whose quit
  // hangs. A later call replaces the watch.
  virtual Status on_quit_signal(QuitSignalHandler on_signal) = 0;

  virtual Status create_window(const WindowConfig& config) = 0;
  virtual std::vector<std::string> window_labels() const = 0;

  // Window operations by label; an unknown label fails.
  virtual Status show(const std::string& label) = 0;
  virtual Status hide(const std::string& label) = 0;
  virtual Status close(const std::string& label) = 0;
  virtual Status minimize(const std::string& label) = 0;
  virtual Status unminimize(const std::string& label) = 0;
  virtual Status set_focus(const std::string& label) = 0;
  virtual Status set_always_on_top(const std::string& label, bool on_top) = 0;
  virtual Status set_size(const std::string& label, LogicalSize size) = 0;
  virtual Status set_min_size(const std::string& label, std::optional<LogicalSize> size) = 0;
  virtual Status set_position(const std::string& label, LogicalPosition position) = 0;
  virtual Status set_physical_position(const std::string& label, PhysicalPosition position) = 0;
  virtual std::expected<bool, std::string> is_visible(const std::string& label) const = 0;
  virtual std::expected<bool, std::string> is_minimized(const std::string& label) const = 0;
  virtual std::expected<double, std::string> scale_factor(const std::string& label) const = 0;
  virtual std::expected<PhysicalSize, std::string> inner_size(const std::string& label) const = 0;
  virtual std::expected<PhysicalPosition, std::string> outer_position(
      const std::string& label) const = 0;
  virtual std::expected<std::optional<Monitor>, std::string> current_monitor(
      const std::string& label) const = 0;

  virtual std::optional<Monitor> primary_monitor() const = 0;
  virtual std::vector<Monitor> available_monitors() const = 0;
  virtual std::optional<PhysicalPosition> cursor_position() const = 0;

  // Asks window `label` to close as the user would: the window-event policy may keep it open.
  virtual void request_close(const std::string& label) = 0;
  // Moves window `label` with the pointer, as dragging its title bar would.
  virtual Status start_dragging(const std::string& label) = 0;
  // The page of window `label` starts or stops listening to `event`; a page is sent only the
  // events it listens to, and a new page load starts with none.
  virtual void set_page_listening(const std::string& label, const std::string& event,
                                  bool listening) = 0;
  // Where links that leave the web view go (target "_blank", new-window requests); by default
  // they are logged and dropped.
  virtual void set_url_opener(UrlOpener opener) = 0;

  // Sends an event to the pages: to every window, or to the window `target` only.
  virtual void deliver_event(const std::optional<std::string>& target, const std::string& name,
                             const std::string& payload_json) = 0;

  // Shows a tray icon and keeps it for the life of the backend; called on the event loop's thread.
  // The headless backend records it; the GTK backend shows it through Ayatana AppIndicator
  // (framework/gtk/tray_appindicator.h).
  virtual Status create_tray(TrayIconConfig config) {
    return std::unexpected("tray icon `" + config.id + "`: this backend has no notification area");
  }
};

}  // namespace velka::framework
