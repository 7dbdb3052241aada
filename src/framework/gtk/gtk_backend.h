// The desktop backend: GTK 3 windows with WebKitGTK web views, the main loop on the thread that
// created the backend, pages served from the embedded asset table under the application's scheme.
// Every method is safe from any thread: work is posted to the main loop, and callers that need an
// answer wait for it.
#pragma once

#include <glib.h>

#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "framework/backend.h"
#include "framework/gtk/glib_quit_signals.h"

typedef struct _WebKitWebView WebKitWebView;

namespace velka::framework::gtk {

class AppIndicatorTrays;
class PageServer;
class WebWindow;

class GtkBackend final : public Backend {
 public:
  // Opens the display; fails when there is none. The calling thread becomes the main thread.
  static std::expected<std::unique_ptr<GtkBackend>, std::string> create();
  // A backend whose display is opened later with open_display(), before run(). The calling
  // thread becomes the main thread.
  static std::unique_ptr<GtkBackend> create_without_display();
  static Status open_display();
  ~GtkBackend() override;

  // Runs `script` in the page of window `label`.
  Status evaluate_script(const std::string& label, const std::string& script);
  // Whether the page of window `label` is sent `event` (it listens to it).
  std::expected<bool, std::string> page_listens(const std::string& label,
                                                const std::string& event) const;

  void attach(PageHost* host) override { host_ = host; }
  int run(std::function<void()> on_started) override;
  void post(std::function<void()> task) override;
  bool on_main_thread() const override;
  void exit(int code) override;
  Status on_quit_signal(QuitSignalHandler on_signal) override;

  Status create_window(const WindowConfig& config) override;
  std::vector<std::string> window_labels() const override;
  Status show(const std::string& label) override;
  Status hide(const std::string& label) override;
  Status close(const std::string& label) override;
  Status minimize(const std::string& label) override;
  Status unminimize(const std::string& label) override;
  Status set_focus(const std::string& label) override;
  Status set_always_on_top(const std::string& label, bool on_top) override;
  Status set_size(const std::string& label, LogicalSize size) override;
  Status set_min_size(const std::string& label, std::optional<LogicalSize> size) override;
  Status set_position(const std::string& label, LogicalPosition position) override;
  Status set_physical_position(const std::string& label, PhysicalPosition position) override;
  std::expected<bool, std::string> is_visible(const std::string& label) const override;
  std::expected<bool, std::string> is_minimized(const std::string& label) const override;
  std::expected<double, std::string> scale_factor(const std::string& label) const override;
  std::expected<PhysicalSize, std::string> inner_size(const std::string& label) const override;
  std::expected<PhysicalPosition, std::string> outer_position(
      const std::string& label) const override;
  std::expected<std::optional<Monitor>, std::string> current_monitor(
      const std::string& label) const override;
  std::optional<Monitor> primary_monitor() const override;
  std::vector<Monitor> available_monitors() const override;
  std::optional<PhysicalPosition> cursor_position() const override;
  void request_close(const std::string& label) override;
  Status start_dragging(const std::string& label) override;
  void set_page_listening(const std::string& label, const std::string& event,
                          bool listening) override;
  void set_url_opener(UrlOpener opener) override;
  void deliver_event(const std::optional<std::string>& target, const std::string& name,
                     const std::string& payload_json) override;
  Status create_tray(TrayIconConfig config) override;

 private:
  GtkBackend();

  // Queues `task` for the main loop; false (and `task` dropped) once the loop has ended.
  bool enqueue(std::function<void()> task);
  static gboolean drain(gpointer self);
  void run_queued();
  // Runs `work` on the main thread and answers its result; `ended` when the loop has ended.
  template <typename R>
  R on_main(std::function<R()> work, R ended) const;
  // Runs `change` on the window `label` on the main thread.
  template <typename R, typename F>
  std::expected<R, std::string> with_window(const std::string& label, F&& change) const;

  WebWindow* find(const std::string& label) const;
  void ensure_page_server();
  void open_external(const std::string& label, const std::string& url);
  void in_window(const std::string& label, std::uint64_t serial,
                 std::function<void(WebWindow&)> work);
  std::optional<Bytes> take_parcel(WebKitWebView* view, const std::string& name) const;

  PageHost* host_ = nullptr;
  std::thread::id main_thread_;

  mutable std::mutex queue_mutex_;
  std::deque<std::function<void()>> queue_;
  guint drain_source_ = 0;
  bool loop_ended_ = false;
  std::optional<int> exit_code_;

  mutable std::mutex opener_mutex_;
  UrlOpener url_opener_;

  // Main thread only.
  std::unique_ptr<PageServer> page_server_;
  std::unique_ptr<AppIndicatorTrays> trays_;
  std::map<std::string, std::unique_ptr<WebWindow>> windows_;
  std::uint64_t next_serial_ = 0;
  GlibQuitSignals quit_signals_;
};

}  // namespace velka::framework::gtk
