/*
 * Ties a GTK window, its web view and the page's script bridge to the backend described by
 * WindowSite. Calls come in as JSON text through on_message, are checked in handle_call and go to
 * the host; answers return through in_window to settle(), which runs a script in the page and
 * parks bytes for a later fetch. GTK and WebKit signals reach static handlers that get the object
 * as their data pointer. Closing runs through request_close() or destroy() into on_destroy, where
 * the backend deletes the object, so code that may close the window must not touch members
 * afterwards.
 */
#include "framework/gtk/web_window.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <random>

#include "base/base64.h"
#include "framework/asset_protocol.h"
#include "framework/context.h"
#include "framework/gtk/bridge_script.h"
#include "framework/json_read.h"

namespace velka::framework::gtk {

namespace {

using nlohmann::json;

// Features that slow a page down while its window is hidden or covered.
constexpr std::array kThrottlingFeatures{"HiddenPageDOMTimerThrottling",
                                         "HiddenPageDOMTimerThrottlingAutoIncreases",
                                         "HiddenPageCSSAnimationSuspension", "DOMTimersThrottling",
                                         "PageVisibilityBasedProcessSuppression"};

// Four 32-bit draws, each padded to eight hex digits (26 becomes 0000001a), give 32 characters.
// Serves both as the bridge's token and as parcel names.
std::string random_token() {
  std::random_device random;
  std::string token;
  for (int i = 0; i < 4; ++i) token += fmt::format("{:08x}", random());
  return token;
}

// Text allocated by GLib has to be released with g_free, not delete.
struct GFree {
  void operator()(char* p) const { g_free(p); }
};
using OwnedText = std::unique_ptr<char, GFree>;

// The origin of the document at `uri`: scheme "://" host [":" port], or "null".
std::string origin_of(const char* uri) {
  if (uri == nullptr) return "null";
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) return "null";
  std::string origin = "null";
  // Addresses without a host, such as about:blank, keep the origin "null". A port is added only if
  // the address names one; g_uri_get_port gives -1 otherwise.
  if (const char* host = g_uri_get_host(parsed); host != nullptr && *host != '\0') {
    origin = fmt::format("{}://{}", g_uri_get_scheme(parsed), host);
    if (const int port = g_uri_get_port(parsed); port != -1) origin += fmt::format(":{}", port);
  }
  g_uri_unref(parsed);
  return origin;
}

// Where a frame of our pages may go: our origin, blank documents and our own blobs.
bool navigation_allowed(std::string_view uri) {
  // The slash after the origin ends the host and port, so an origin that merely begins with the
  // same text does not match.
  return is_app_address(uri) || uri == "about:blank" || uri == "about:srcdoc" ||
         uri.starts_with(fmt::format("blob:{}/", kAppOrigin));
}

const char* uri_of(WebKitNavigationAction* action) {
  return webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
}

// The pixels are copied to the heap because the pixbuf may outlive the image. The pixbuf owns the
// copy and deletes it through the callback when its last reference goes. The caller owns the
// returned reference.
GdkPixbuf* pixbuf_of(const Image& image) {
  auto* pixels = new std::vector<std::uint8_t>(image.rgba);
  return gdk_pixbuf_new_from_data(
      pixels->data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
      static_cast<int>(image.height), static_cast<int>(image.width * 4),
      [](guchar*, gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, pixels);
}

}  // namespace

// The order matters: the view is put into the window, so the window comes first, and all handlers
// are connected before loading starts. An invisible window still loads its page.
WebWindow::WebWindow(const WindowConfig& config, const std::string& url, std::uint64_t serial,
                     WindowSite site)
    : label_(config.label), serial_(serial), site_(std::move(site)), token_(random_token()) {
  build_window(config);
  build_web_view(config);
  webkit_web_view_load_uri(view_, url.c_str());
  if (config.visible) gtk_widget_show_all(GTK_WIDGET(window_));
}

// If the GTK window still exists, the handlers are removed before it is destroyed; otherwise
// on_destroy would report the end and ask the backend to delete an object already being deleted.
// If on_destroy has run, only the content manager's reference, held since build_web_view, is left
// to release.
WebWindow::~WebWindow() {
  if (*alive_) {
    disconnect();
    *alive_ = false;
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
  g_object_unref(content_);
}

void WebWindow::build_window(const WindowConfig& config) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, config.title.c_str());
  gtk_window_set_default_size(window_, static_cast<int>(config.width),
                              static_cast<int>(config.height));
  // One missing side counts as 0, which is no limit: a minimum width of 400 alone gives 400 by 0.
  if (config.min_width || config.min_height) {
    min_size_ = LogicalSize{config.min_width.value_or(0), config.min_height.value_or(0)};
  }
  // GTK sizes a non-resizable window to its content's natural size (200 px for a web view), so a
  // fixed size is kept through equal minimum and maximum hints instead.
  if (!config.resizable) fixed_size_ = LogicalSize{config.width, config.height};
  apply_size_hints();
  // A position needs both coordinates; with only one, placement is left to the window manager.
  if (config.x && config.y) {
    gtk_window_move(window_, static_cast<int>(*config.x), static_cast<int>(*config.y));
  }
  gtk_window_set_decorated(window_, config.decorations);
  gtk_window_set_keep_above(window_, config.always_on_top);
  gtk_window_set_skip_taskbar_hint(window_, config.skip_taskbar);
  gtk_window_set_skip_pager_hint(window_, config.skip_taskbar);
  gtk_window_set_focus_on_map(window_, config.focus);
  if (config.visible_on_all_workspaces) gtk_window_stick(window_);
  // Transparency needs a visual with an alpha channel, chosen before the window is realized, and a
  // window whose background GTK does not paint. Where the screen has no such visual, the default
  // one stays.
  if (config.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window_));
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) {
      gtk_widget_set_visual(GTK_WIDGET(window_), visual);
    }
    gtk_widget_set_app_paintable(GTK_WIDGET(window_), TRUE);
  }
  if (site_.icon != nullptr && !site_.icon->rgba.empty()) {
    GdkPixbuf* icon = pixbuf_of(*site_.icon);
    gtk_window_set_icon(window_, icon);
    // The window holds its own reference to the icon.
    g_object_unref(icon);
  }
  // Every handler gets `this` as its data, which is what lets disconnect() find them all.
  g_signal_connect(window_, "delete-event", G_CALLBACK(&WebWindow::on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(&WebWindow::on_destroy), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(&WebWindow::on_focus_change), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(&WebWindow::on_focus_change), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(&WebWindow::on_configure), this);
}

void WebWindow::build_web_view(const WindowConfig& config) {
  content_ = webkit_user_content_manager_new();
  const std::string channel(kBridgeChannel);
  const std::string signal = "script-message-received::" + channel;
  // Connected before the channel is registered, so that no message can arrive without a receiver.
  g_signal_connect(content_, signal.c_str(), G_CALLBACK(&WebWindow::on_message), this);
  webkit_user_content_manager_register_script_message_handler(content_, channel.c_str());
  // The bridge, which carries the token, is injected only into top-level documents under the
  // application's origin, and before their own scripts run. The list must end with a null pointer.
  const std::string allowed = fmt::format("{}/*", kAppOrigin);
  const char* allow_list[] = {allowed.c_str(), nullptr};
  WebKitUserScript* bridge = webkit_user_script_new(
      bridge_script(label_, token_).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(content_, bridge);
  webkit_user_script_unref(bridge);

  // The pages are the application's own: their players may start sound outside the click that
  // asked for it (after a part of a merged note loads, or a clip), as the interface intends.
  WebKitWebsitePolicies* policies =
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  // The context, content manager and policies can be set only while a web view is constructed,
  // hence g_object_new with properties.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", site_.context,
                                       "user-content-manager", content_, "website-policies",
                                       policies, nullptr));
  g_object_unref(policies);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
  if (config.background_throttling == BackgroundThrottling::kDisabled) {
    // Features are matched by identifier, so a name this WebKit does not know simply finds no
    // match.
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
      WebKitFeature* feature = webkit_feature_list_get(features, i);
      const std::string_view id = webkit_feature_get_identifier(feature);
      if (std::ranges::find(kThrottlingFeatures, id) != kThrottlingFeatures.end()) {
        webkit_settings_set_feature_enabled(settings, feature, FALSE);
      }
    }
    webkit_feature_list_unref(features);
  }
  const auto& color = config.background_color;
  // Channels go from 0..255 to 0..1, so 51 becomes 0.2. A transparent window gets alpha 0 whatever
  // alpha is configured.
  const GdkRGBA background{color[0] / 255.0, color[1] / 255.0, color[2] / 255.0,
                           config.transparent ? 0.0 : color[3] / 255.0};
  webkit_web_view_set_background_color(view_, &background);

  g_signal_connect(view_, "decide-policy", G_CALLBACK(&WebWindow::on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(&WebWindow::on_create), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(&WebWindow::on_load_changed), this);
  g_signal_connect(view_, "close", G_CALLBACK(&WebWindow::on_web_view_close), this);
  g_signal_connect(view_, "web-process-terminated",
                   G_CALLBACK(&WebWindow::on_web_process_terminated), this);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
}

// Removes the handlers by their data pointer, so no connection ids need keeping. Afterwards no
// signal of these three objects reaches this one.
void WebWindow::disconnect() {
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(content_, this);
}

// Returns before the script has run. No callback is given, so neither its result nor an error in
// it is reported here.
void WebWindow::evaluate(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

void WebWindow::settle(const std::string& call_id, CommandResponse response) {
  // For a bytes answer the callback stores the bytes under a fresh name and returns that name for
  // the script. The script runs only after settle_script returns, so the parcel is in place before
  // the page can ask for it.
  evaluate(settle_script(call_id, std::move(response), [this](Bytes bytes) {
    std::string name = random_token();
    parcels_.emplace(name, std::move(bytes));
    return name;
  }));
}

std::optional<Bytes> WebWindow::take_parcel(const std::string& name) {
  // Taking the node out of the map is what makes the handover happen once: a second request for
  // the same name finds nothing.
  auto parcel = parcels_.extract(name);
  if (parcel.empty()) return std::nullopt;
  return std::move(parcel.mapped());
}

// Events are kept as a set, not counted: registering twice and removing once leaves the page not
// listening.
void WebWindow::set_listening(const std::string& event, bool listening) {
  if (listening) {
    listening_.insert(event);
  } else {
    listening_.erase(event);
  }
}

void WebWindow::request_close() {
  // The host may destroy the window while handling the event, which deletes this object. The local
  // copy of the flag survives that, so it is tested before any member is used again.
  const std::shared_ptr<bool> alive = alive_;
  bool prevent = false;
  site_.host->window_event(label_, WindowEvent{WindowEventKind::kCloseRequested, &prevent});
  if (*alive && !prevent) destroy();
}

// GTK emits "destroy" during this call, and on_destroy then has the backend delete the object.
void WebWindow::destroy() { gtk_widget_destroy(GTK_WIDGET(window_)); }

// On a window that is not resizable the new minimum is only remembered, because apply_size_hints
// prefers the fixed size.
void WebWindow::set_min_size(std::optional<LogicalSize> size) {
  min_size_ = size;
  apply_size_hints();
}

void WebWindow::resize(LogicalSize size) {
  // Sizes are rounded and never fall below one pixel: 799.6 becomes 800, and 0.2 becomes 1.
  const int width = std::max(1, static_cast<int>(std::lround(size.width)));
  const int height = std::max(1, static_cast<int>(std::lround(size.height)));
  // The fixed size must change before the resize, or the old equal minimum and maximum would hold
  // the window at its former size.
  if (fixed_size_) {
    fixed_size_ = LogicalSize{static_cast<double>(width), static_cast<double>(height)};
    apply_size_hints();
  }
  gtk_window_resize(window_, width, height);
}

void WebWindow::apply_size_hints() {
  GdkGeometry geometry{};
  int hints = 0;
  // A fixed size of 800 by 600 sets both limits to 800 by 600 and wins over any minimum. With
  // neither set, the empty hint mask lifts limits set earlier.
  if (fixed_size_) {
    geometry.min_width = geometry.max_width = static_cast<int>(fixed_size_->width);
    geometry.min_height = geometry.max_height = static_cast<int>(fixed_size_->height);
    hints = GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE;
  } else if (min_size_) {
    geometry.min_width = static_cast<int>(min_size_->width);
    geometry.min_height = static_cast<int>(min_size_->height);
    hints = GDK_HINT_MIN_SIZE;
  }
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, static_cast<GdkWindowHints>(hints));
}

Status WebWindow::start_dragging() {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  // A window that has not been realized has no GDK window to move, and a seat may lack a pointer.
  if (pointer == nullptr || gtk_widget_get_window(GTK_WIDGET(window_)) == nullptr) {
    return std::unexpected(fmt::format("window `{}` cannot be dragged now", label_));
  }
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // Starts the drag as if the left button were held at the pointer's screen position. Success
  // means the request was made, not that the window has moved.
  gtk_window_begin_move_drag(window_, 1, x, y, GDK_CURRENT_TIME);
  return {};
}

// Handles one message from the page. A message without the right token or a string id is dropped,
// since there is no call to answer; once the id is known, each refusal here goes back through the
// responder, so the page's call does not hang.
void WebWindow::handle_call(std::string_view text) {
  // With exceptions off, text that is not JSON gives a discarded value, which fails the object
  // test below.
  json message = json::parse(text, nullptr, false);
  if (!message.is_object() || !message.contains("token") || message["token"] != token_) {
    fmt::print(stderr, "[Window] {}: dropped a call that did not come from its bridge\n", label_);
    return;
  }
  const auto id = message.find("id");
  if (id == message.end() || !id->is_string()) return;
  const std::string call_id = id->get<std::string>();
  const auto cmd = message.find("cmd");
  // The call's arguments sit one level inside the message.
  const bool too_deep = json_nested_deeper_than(text, kMaxJsonDepth + 1);
  const auto args = message.find("args");
  // Missing or too deeply nested arguments become an empty object; the nesting is reported further
  // down, once a responder exists.
  InvokeBody body = args == message.end() || too_deep ? json::object() : std::move(*args);
  std::optional<std::string> bad_bytes;
  // A string in "bytes" takes the place of the arguments. A decoding error is kept until the call
  // can be rejected.
  if (const auto bytes = message.find("bytes"); bytes != message.end() && bytes->is_string()) {
    auto decoded = base::base64_decode(bytes->get_ref<const std::string&>());
    if (decoded) {
      body = Bytes(decoded->begin(), decoded->end());
    } else {
      bad_bytes = decoded.error();
    }
  }
  // The responder holds the label and serial rather than `this`, because an answer may come after
  // the window is gone. in_window then drops the work unless the same window still exists.
  Responder responder([in_window = site_.in_window, label = label_, serial = serial_,
                       call_id](CommandResponse response) {
    in_window(label, serial, [call_id, response = std::move(response)](WebWindow& window) mutable {
      window.settle(call_id, std::move(response));
    });
  });
  if (cmd == message.end() || !cmd->is_string()) {
    responder.reject("a call needs the name of its command");
    return;
  }
  if (bad_bytes) {
    responder.reject(fmt::format("the call's bytes are not valid: {}", *bad_bytes));
    return;
  }
  if (too_deep) {
    responder.reject(json_too_deep_error());
    return;
  }
  // The origin is taken from the view's current address, not from the message, so the page cannot
  // state its own.
  site_.host->invoke(label_, origin_of(webkit_web_view_get_uri(view_)), cmd->get<std::string>(),
                     std::move(body), std::move(responder));
}

void WebWindow::open_external(const std::string& url) {
  if (is_app_address(url)) {
    fmt::print(stderr, "[Window] {}: a page of the application cannot open in a new window: {}\n",
               label_, url);
    return;
  }
  site_.open_external(label_, url);
}

void WebWindow::tell_page_moved() {
  // A window may be moved many times in a row, so nothing is computed or sent unless the page
  // listens.
  if (!listens_to(std::string(kWindowMovedEvent))) return;
  const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  int x = 0;
  int y = 0;
  gtk_window_get_position(window_, &x, &y);
  // GTK reports logical pixels: position 100, 50 at scale 2 is sent as 200, 100.
  evaluate(dispatch_script(std::string(kWindowMovedEvent),
                           fmt::format(R"({{"x":{},"y":{}}})", x * scale, y * scale)));
}

void WebWindow::on_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                           gpointer self) {
  // The value belongs to the result and is not released here, while the text made from it is a new
  // allocation owned by OwnedText.
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  const OwnedText text(jsc_value_to_string(value));
  static_cast<WebWindow*>(self)->handle_call(text.get());
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  // Returning FALSE leaves a decision to WebKit's default, and TRUE says it was made here.
  // Responses must leave first, because the cast below holds only for the two navigation types.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string uri = uri_of(action);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // A request for a new window is always refused in the web view; its address is offered to
    // open_external instead.
    webkit_policy_decision_ignore(decision);
    window->open_external(uri);
    return TRUE;
  }
  if (navigation_allowed(uri)) return FALSE;
  fmt::print(stderr, "[Window] {}: refused to navigate away from the application to {}\n",
             window->label_, uri);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Reached when a script opens a window. Returning null means no new web view is made.
GtkWidget* WebWindow::on_create(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
  static_cast<WebWindow*>(self)->open_external(uri_of(action));
  return nullptr;
}

void WebWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // A new document has no listeners until its bridge registers them, and fetches no parcel of
  // the one before.
  if (event == WEBKIT_LOAD_COMMITTED) {
    // Done at commit rather than at the start of a load: until then the old document is still
    // shown and may use its listeners and parcels.
    auto* window = static_cast<WebWindow*>(self);
    window->listening_.clear();
    window->parcels_.clear();
  }
}

void WebWindow::on_web_view_close(WebKitWebView*, gpointer self) {
  static_cast<WebWindow*>(self)->request_close();
}

// Only logs the end of the process; the window stays open and no reload is started.
gboolean WebWindow::on_web_process_terminated(WebKitWebView*,
                                              WebKitWebProcessTerminationReason reason,
                                              gpointer self) {
  fmt::print(stderr, "[Window] {}: the page's web process ended ({})\n",
             static_cast<WebWindow*>(self)->label_,
             reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "terminated");
  return FALSE;
}

// TRUE keeps GTK from destroying the window by itself. By then request_close has either destroyed
// it or left it open at the host's wish.
gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<WebWindow*>(self)->request_close();
  return TRUE;
}

void WebWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  *window->alive_ = false;
  window->disconnect();
  // The label and site are copied because the last call deletes the window, including the site_
  // whose function would still be running.
  const std::string label = window->label_;
  const WindowSite site = window->site_;
  site.host->window_event(label, WindowEvent{WindowEventKind::kDestroyed});
  site.destroyed(label);  // deletes `window`
}

// Serves both focus signals; `in` tells gaining from losing. FALSE lets GTK go on with its own
// focus handling.
gboolean WebWindow::on_focus_change(GtkWidget*, GdkEventFocus* event, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  window->site_.host->window_event(
      window->label_,
      WindowEvent{event->in ? WindowEventKind::kFocused : WindowEventKind::kBlurred});
  return FALSE;
}

gboolean WebWindow::on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  // GTK sends one signal for moves and resizes, so the kind is found by comparing with the last
  // geometry. Going from 10, 20, 800 by 600 to 10, 20, 900 by 600 reports a resize only. Since the
  // record starts at zero, a first event at 0, 0 reports no move.
  GdkRectangle& last = window->last_geometry_;
  const bool moved = event->x != last.x || event->y != last.y;
  const bool resized = event->width != last.width || event->height != last.height;
  last = {event->x, event->y, event->width, event->height};
  if (moved) {
    window->site_.host->window_event(window->label_, {WindowEventKind::kMoved});
    window->tell_page_moved();
  }
  if (resized) window->site_.host->window_event(window->label_, {WindowEventKind::kResized});
  return FALSE;
}

}  // namespace velka::framework::gtk
