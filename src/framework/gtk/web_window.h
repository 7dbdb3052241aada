// One window of the application: a GTK window holding a web view with the page bridge. Lives on
// the main thread; the backend owns it and finds it by label.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "framework/backend.h"
#include "framework/command.h"
#include "framework/window.h"

namespace velka::framework::gtk {

class WebWindow;

// What a window needs from its backend.
struct WindowSite {
  PageHost* host = nullptr;
  WebKitWebContext* context = nullptr;
  const Image* icon = nullptr;
  // A link the page opens outside the web view.
  std::function<void(const std::string& label, const std::string& url)> open_external;
  // Runs `work` on the window `label` if it is still the window `serial`; any thread.
  std::function<void(const std::string& label, std::uint64_t serial,
                     std::function<void(WebWindow&)> work)>
      in_window;
  // The window is gone; the backend drops (and deletes) it.
  std::function<void(const std::string& label)> destroyed;
};

// Sent to a page that listens to it when its window has moved; payload {x, y}, the window's
// outer position in physical pixels.
inline constexpr std::string_view kWindowMovedEvent = "window://moved";

class WebWindow {
 public:
  // Creates the window and starts loading its page; `url` must be an address of the application.
  WebWindow(const WindowConfig& config, const std::string& url, std::uint64_t serial,
            WindowSite site);
  // Destroys the window if it still exists.
  ~WebWindow();
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  const std::string& label() const { return label_; }
  std::uint64_t serial() const { return serial_; }
  GtkWindow* window() const { return window_; }
  WebKitWebView* view() const { return view_; }

  // Runs `script` in the page's top frame.
  void evaluate(const std::string& script);
  // Settles the page's call `call_id`; a bytes answer waits as a parcel until the page fetches it.
  void settle(const std::string& call_id, CommandResponse response);
  // The bytes parked under `name` for this window's page, handed over once.
  std::optional<Bytes> take_parcel(const std::string& name);
  void set_listening(const std::string& event, bool listening);
  bool listens_to(const std::string& event) const { return listening_.contains(event); }

  // Asks the window-event policy, then destroys the window unless the policy keeps it. The
  // window may be deleted on return.
  void request_close();
  // Destroys the window at once; it is deleted on return.
  void destroy();

  void set_min_size(std::optional<LogicalSize> size);
  void resize(LogicalSize size);
  Status start_dragging();

 private:
  void build_window(const WindowConfig& config);
  void build_web_view(const WindowConfig& config);
  void handle_call(std::string_view text);
  void open_external(const std::string& url);
  void tell_page_moved();
  void disconnect();
  void apply_size_hints();

  static void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void on_web_view_close(WebKitWebView*, gpointer self);
  static gboolean on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                            gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static gboolean on_focus_change(GtkWidget*, GdkEventFocus* event, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);

  std::string label_;
  std::uint64_t serial_;
  WindowSite site_;
  std::string token_;  // carried by the calls of this window's bridge
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  std::set<std::string> listening_;
  // Bytes answers that the current page has yet to fetch, by name.
  std::map<std::string, Bytes> parcels_;
  GdkRectangle last_geometry_{};
  std::optional<LogicalSize> min_size_;
  // Set for windows that are not resizable: the size the window keeps.
  std::optional<LogicalSize> fixed_size_;
  // Cleared when the window is destroyed, so that callers up the stack can tell.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace velka::framework::gtk
