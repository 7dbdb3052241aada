/*
 * Lists windows with their process id and title by asking the X server through XCB. The first call
 * opens a connection and looks up the atoms, and later calls reuse both. The windows come from the
 * root's _NET_CLIENT_LIST or, when that cannot be read, from a walk of the window tree; describe()
 * then turns them into entries. Requests about a group of windows are all sent before the first
 * reply is awaited, which saves a round trip per request. A broken connection is dropped, and the
 * next call connects again.
 */
#include "platform/linux/x11_windows.h"

#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <type_traits>

namespace velka::platform::x11 {

namespace {

// 4 KiB of title text: far more than the probe looks at.
constexpr std::uint32_t kTitleWords = 1024;
// Property lengths are requested in 32-bit words and a window id fills one, so at most 16384
// windows are read.
constexpr std::uint32_t kClientListWords = 16384;

// XCB allocates replies with malloc, so they must be released with free, not delete.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The reply to `cookie`, or null. Errors are taken here, or XCB would queue them as events that
// nobody reads.
template <typename ReplyFunction, typename Cookie>
auto reply_to(xcb_connection_t* connection, ReplyFunction reply_function, Cookie cookie) {
  // Stays null on success, and freeing null does nothing. A broken connection can give neither
  // reply nor error, so callers test only the reply.
  xcb_generic_error_t* error = nullptr;
  auto* reply = reply_function(connection, cookie, &error);
  std::free(error);
  return Reply<std::remove_pointer_t<decltype(reply)>>(reply, &std::free);
}

// The server assigns these numbers, so they are looked up anew for each connection.
struct Atoms {
  xcb_atom_t client_list = XCB_ATOM_NONE;
  xcb_atom_t wm_pid = XCB_ATOM_NONE;
  xcb_atom_t net_wm_name = XCB_ATOM_NONE;
  xcb_atom_t utf8_string = XCB_ATOM_NONE;
};

// Latin-1 (the type STRING) to UTF-8.
std::string latin1_to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      // Latin-1 codes equal the first 256 Unicode code points, so two bytes are enough: 0xE9 gives
      // 0xC0 | 0x03 = 0xC3, then 0x80 | 0x29 = 0xA9.
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

// The view points into the reply, which must outlive it; the length is in bytes and there is no
// terminator.
std::string_view property_bytes(const xcb_get_property_reply_t& reply) {
  return {static_cast<const char*>(xcb_get_property_value(&reply)),
          static_cast<std::size_t>(xcb_get_property_value_length(&reply))};
}

}  // namespace

struct X11Windows::Display {
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = XCB_WINDOW_NONE;
  Atoms atoms;

  // XCB wants even a failed connection disconnected, so this also cleans up after the early
  // returns in connect().
  ~Display() { xcb_disconnect(connection); }

  static std::unique_ptr<Display> connect();

  // Only sends the request; reply() waits for the answer. When the property has another type, the
  // server answers with the real type and no value, which is why callers check type or length.
  xcb_get_property_cookie_t request(xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                                    std::uint32_t words) const {
    return xcb_get_property(connection, 0, window, property, type, 0, words);
  }
  Reply<xcb_get_property_reply_t> reply(xcb_get_property_cookie_t cookie) const {
    return reply_to(connection, xcb_get_property_reply, cookie);
  }

  std::optional<std::vector<xcb_window_t>> client_list() const;
  std::vector<xcb_window_t> viewable_windows_with_pid() const;
  std::vector<WindowEntry> describe(const std::vector<xcb_window_t>& windows) const;
};

std::unique_ptr<X11Windows::Display> X11Windows::Display::connect() {
  int screen_number = 0;
  auto display = std::make_unique<Display>();
  display->connection = xcb_connect(nullptr, &screen_number);
  if (xcb_connection_has_error(display->connection)) return nullptr;
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(display->connection));
  // Screens can be reached only by stepping: for display ":0.1" this moves once, to the second.
  // `rem` reaches 0 if the number is out of range.
  for (int i = 0; i < screen_number && screens.rem > 0; ++i) xcb_screen_next(&screens);
  if (screens.rem == 0) return nullptr;
  display->root = screens.data->root;

  // The order must match the fields of Atoms, which is filled by position below.
  constexpr std::array<std::string_view, 4> kNames = {"_NET_CLIENT_LIST", "_NET_WM_PID",
                                                      "_NET_WM_NAME", "UTF8_STRING"};
  std::array<xcb_intern_atom_cookie_t, kNames.size()> cookies{};
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    // The 0 asks the server to create a missing atom, so the lookup works even when no other
    // client has used the name.
    cookies[i] = xcb_intern_atom(display->connection, 0,
                                 static_cast<std::uint16_t>(kNames[i].size()), kNames[i].data());
  }
  std::array<xcb_atom_t, kNames.size()> atoms{};
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    auto reply = reply_to(display->connection, xcb_intern_atom_reply, cookies[i]);
    if (!reply) return nullptr;
    atoms[i] = reply->atom;
  }
  display->atoms = Atoms{atoms[0], atoms[1], atoms[2], atoms[3]};
  return display;
}

std::optional<std::vector<xcb_window_t>> X11Windows::Display::client_list() const {
  auto list = reply(request(root, atoms.client_list, XCB_ATOM_WINDOW, kClientListWords));
  // A missing property arrives as a reply with type none, not as an error, and leads to the
  // fallback. An empty list of the right type is a valid answer and does not.
  if (!list || list->type != XCB_ATOM_WINDOW || list->format != 32) return std::nullopt;
  const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
  // The length is in bytes: 12 bytes hold 3 ids.
  return std::vector<xcb_window_t>(windows,
                                   windows + xcb_get_property_value_length(list.get()) / 4);
}

// Without a window manager: viewable windows with _NET_WM_PID among the root's children, looking
// one level into those without it.
std::vector<xcb_window_t> X11Windows::Display::viewable_windows_with_pid() const {
  std::vector<xcb_window_t> found;
  // A lambda cannot name itself while it is being defined, so it receives itself as `self` in
  // order to recurse.
  const auto collect = [&](xcb_window_t parent, bool descend, auto& self) -> void {
    auto tree = reply_to(connection, xcb_query_tree_reply, xcb_query_tree(connection, parent));
    if (!tree) return;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    std::vector<xcb_get_window_attributes_cookie_t> attributes(count);
    std::vector<xcb_get_property_cookie_t> pids(count);
    for (int i = 0; i < count; ++i) {
      attributes[i] = xcb_get_window_attributes(connection, children[i]);
      pids[i] = request(children[i], atoms.wm_pid, XCB_ATOM_CARDINAL, 1);
    }
    for (int i = 0; i < count; ++i) {
      // Both replies are taken before the window can be skipped, so none stays behind in XCB.
      // Either is null if the window has gone since the tree was read.
      auto attribute = reply_to(connection, xcb_get_window_attributes_reply, attributes[i]);
      auto pid = reply(pids[i]);
      if (!attribute || attribute->map_state != XCB_MAP_STATE_VIEWABLE) continue;
      if (pid && xcb_get_property_value_length(pid.get()) >= 4) {
        found.push_back(children[i]);
      } else if (descend) {
        self(children[i], false, self);
      }
    }
  };
  collect(root, true, collect);
  return found;
}

std::vector<WindowEntry> X11Windows::Display::describe(
    const std::vector<xcb_window_t>& windows) const {
  struct Pending {
    xcb_get_property_cookie_t pid, net_wm_name, wm_name;
  };
  std::vector<Pending> pending;
  pending.reserve(windows.size());
  // For 50 windows this sends 150 requests before the loop below waits for a reply.
  for (const xcb_window_t window : windows) {
    pending.push_back({request(window, atoms.wm_pid, XCB_ATOM_CARDINAL, 1),
                       request(window, atoms.net_wm_name, atoms.utf8_string, kTitleWords),
                       request(window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, kTitleWords)});
  }
  std::vector<WindowEntry> entries;
  for (const Pending& cookies : pending) {
    auto pid = reply(cookies.pid);
    auto net_wm_name = reply(cookies.net_wm_name);
    auto wm_name = reply(cookies.wm_name);
    // Leaves out windows without a usable process id, including those closed since they were
    // listed. The entries can therefore be fewer than the windows.
    if (!pid || pid->type != XCB_ATOM_CARDINAL || xcb_get_property_value_length(pid.get()) < 4) {
      continue;
    }
    WindowEntry entry;
    entry.pid = *static_cast<const std::uint32_t*>(xcb_get_property_value(pid.get()));
    if (net_wm_name && net_wm_name->type == atoms.utf8_string) {
      entry.title = property_bytes(*net_wm_name);
    }
    // The older WM_NAME serves when the UTF-8 title is missing or empty. Format 8 means the value
    // is made of bytes.
    if (entry.title.empty() && wm_name && wm_name->format == 8) {
      // Only the type STRING is converted; the bytes of another type are kept as they are.
      entry.title = wm_name->type == XCB_ATOM_STRING ? latin1_to_utf8(property_bytes(*wm_name))
                                                     : std::string(property_bytes(*wm_name));
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

X11Windows::X11Windows() = default;
// Defaulted here, after Display is defined, because deleting a Display needs its full type.
X11Windows::~X11Windows() = default;

std::vector<WindowEntry> X11Windows::visible_top_level_windows() {
  // Stays null when connecting fails, so each later call tries again.
  if (!display_) display_ = Display::connect();
  if (!display_) return {};
  auto windows = display_->client_list();
  auto entries = display_->describe(windows ? *windows : display_->viewable_windows_with_pid());
  // Checked after the work, because a connection lost midway only shows as null replies and could
  // leave a partial list, which is thrown away.
  if (xcb_connection_has_error(display_->connection)) {
    display_.reset();
    return {};
  }
  return entries;
}

}  // namespace velka::platform::x11
