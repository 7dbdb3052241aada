/*
 * Two threads share one State. The GLib loop thread answers the D-Bus calls by which an
 * application registers its icon and appends each one to a mutex-guarded list; the test's thread
 * takes the first of them, asks its owner for the menu path and layout, and sends a click event
 * back. Startup has to go in order: daemon, address, connection, object, name, and last the loop
 * thread. Failures travel back as error strings, and a later step that fails leaves the cleanup to
 * State's destructor.
 */
#include "recording_flow/fake_tray_host.h"

#include <gio/gio.h>
#include <stdlib.h>

#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "velka_standin/child_process.h"

namespace velka::test {
namespace {

constexpr char kWatcherName[] = "org.kde.StatusNotifierWatcher";
constexpr char kWatcherPath[] = "/StatusNotifierWatcher";
// GDBus checks incoming calls against this description before dispatching them, so watcher_method
// can unpack its "(s)" argument without checking the type. A new member here also needs a branch
// in the callbacks below.
constexpr char kWatcherXml[] = R"xml(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)xml";

// Where a registered icon lives: its bus name and object path.
struct Item {
  std::string bus_name;
  std::string path;
};

// Takes ownership of `error` and frees it, so the caller's pointer dangles afterwards; callers
// return at once. Null gives "unknown error".
std::string error_text(GError* error) {
  std::string text = error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return text;
}

}  // namespace

struct FakeTrayHost::State {
  // Declared first and therefore destroyed last, after the destructor body has closed the
  // connection to this daemon.
  std::optional<ChildProcess> bus;
  GDBusConnection* connection = nullptr;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  guint registration = 0;
  guint owner = 0;
  std::jthread thread;
  // Guards `items`, which the loop thread appends to while the test's thread reads. The other
  // fields are set before the thread starts.
  std::mutex mutex;
  std::vector<Item> items;

  ~State() {
    // The callbacks hold a raw pointer to this State, so the loop must have ended and its thread
    // been joined before anything they use is released. The null and zero checks let a State that
    // start() abandoned halfway be destroyed too.
    if (loop != nullptr) g_main_loop_quit(loop);
    if (thread.joinable()) thread.join();
    if (owner != 0) g_bus_unown_name(owner);
    if (connection != nullptr) {
      if (registration != 0) g_dbus_connection_unregister_object(connection, registration);
      g_dbus_connection_close_sync(connection, nullptr, nullptr);
      g_object_unref(connection);
    }
    if (loop != nullptr) g_main_loop_unref(loop);
    if (context != nullptr) g_main_context_unref(context);
  }

  // Returns a copy, so the caller can make slow bus calls without holding the lock. Items are only
  // ever appended, so once this has a value it keeps returning the same icon.
  std::optional<Item> first_item() {
    std::lock_guard lock(mutex);
    if (items.empty()) return std::nullopt;
    return items.front();
  }

  // A call on the bus, answered synchronously (the watcher's loop runs on its own thread).
  std::expected<GVariant*, std::string> call(const std::string& bus_name, const std::string& path,
                                             const char* interface, const char* method,
                                             GVariant* parameters) {
    GError* error = nullptr;
    // Blocks for at most 5000 ms. A floating `parameters` is consumed by the call, while the
    // answer belongs to the caller, who must unref it.
    GVariant* answer = g_dbus_connection_call_sync(connection, bus_name.c_str(), path.c_str(),
                                                   interface, method, parameters, nullptr,
                                                   G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (answer == nullptr) return std::unexpected(error_text(error));
    return answer;
  }

  // The menu's object path of `item`, from its "Menu" property.
  std::expected<std::string, std::string> menu_path(const Item& item) {
    auto answer = call(item.bus_name, item.path, "org.freedesktop.DBus.Properties", "Get",
                       g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Menu"));
    if (!answer) return std::unexpected(answer.error());
    GVariant* boxed = nullptr;
    // Get answers "(v)", a tuple around a variant. Unpacking it yields a new reference, and the
    // string is copied out before both are released.
    g_variant_get(*answer, "(v)", &boxed);
    std::string path = g_variant_get_string(boxed, nullptr);
    g_variant_unref(boxed);
    g_variant_unref(*answer);
    return path;
  }

  // The menu's top entries as {id, label}.
  std::expected<std::vector<std::pair<int, std::string>>, std::string> entries() {
    const auto item = first_item();
    if (!item) return std::unexpected("no icon registered with the tray host");
    const auto path = menu_path(*item);
    if (!path) return std::unexpected(path.error());
    const char* no_properties[] = {nullptr};
    // Asks from the root (id 0) at unlimited depth (-1); the empty name list requests all
    // properties. The answer is a revision followed by the root node, and each node is (id,
    // properties, children), hence child 1 and then child 2 below.
    auto layout = call(item->bus_name, *path, "com.canonical.dbusmenu", "GetLayout",
                       g_variant_new("(ii^as)", 0, -1, no_properties));
    if (!layout) return std::unexpected(layout.error());
    GVariant* root = g_variant_get_child_value(*layout, 1);
    GVariant* children = g_variant_get_child_value(root, 2);
    std::vector<std::pair<int, std::string>> found;
    for (gsize i = 0; i < g_variant_n_children(children); ++i) {
      GVariant* boxed = g_variant_get_child_value(children, i);
      GVariant* child = g_variant_get_variant(boxed);
      gint32 id = 0;
      GVariant* properties = nullptr;
      g_variant_get_child(child, 0, "i", &id);
      properties = g_variant_get_child_value(child, 1);
      const gchar* label = nullptr;
      // Entries without a label, such as separators, are skipped. The label points into
      // `properties`, so emplace_back must copy it before the unref.
      if (g_variant_lookup(properties, "label", "&s", &label)) found.emplace_back(id, label);
      g_variant_unref(properties);
      g_variant_unref(child);
      g_variant_unref(boxed);
    }
    g_variant_unref(children);
    g_variant_unref(root);
    g_variant_unref(*layout);
    return found;
  }
};

namespace {

// Runs on the loop thread. A service "/org/app/item" from sender ":1.7" is stored as {":1.7",
// "/org/app/item"}, and "org.app.Tray" as {"org.app.Tray", "/StatusNotifierItem"}. A repeated
// registration is appended again.
void watcher_method(GDBusConnection* connection, const gchar* sender, const gchar* /*path*/,
                    const gchar* /*interface*/, const gchar* method, GVariant* parameters,
                    GDBusMethodInvocation* invocation, gpointer data) {
  auto* state = static_cast<FakeTrayHost::State*>(data);
  if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
    const gchar* service = nullptr;
    g_variant_get(parameters, "(&s)", &service);
    // An icon names either its object path (on the caller's bus name) or a bus name.
    Item item = service[0] == '/' ? Item{sender, service} : Item{service, "/StatusNotifierItem"};
    {
      std::lock_guard lock(state->mutex);
      state->items.push_back(item);
    }
    g_dbus_connection_emit_signal(connection, nullptr, kWatcherPath, kWatcherName,
                                  "StatusNotifierItemRegistered",
                                  g_variant_new("(s)", item.bus_name.c_str()), nullptr);
  }
  // Host registrations come straight here. Each call needs this reply, an empty tuple, or its
  // caller would wait until its own timeout.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* watcher_property(GDBusConnection* /*connection*/, const gchar* /*sender*/,
                           const gchar* /*path*/, const gchar* /*interface*/, const gchar* name,
                           GError** /*error*/, gpointer data) {
  auto* state = static_cast<FakeTrayHost::State*>(data);
  if (g_strcmp0(name, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
  if (g_strcmp0(name, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  // RegisteredStatusNotifierItems is the one property left, so it has no name check; a further
  // property needs its branch above this point.
  GVariantBuilder names;
  g_variant_builder_init(&names, G_VARIANT_TYPE("as"));
  std::lock_guard lock(state->mutex);
  for (const auto& item : state->items) g_variant_builder_add(&names, "s", item.bus_name.c_str());
  return g_variant_builder_end(&names);
}

// There is no setter because the XML declares its properties read-only.
const GDBusInterfaceVTable kWatcherVTable = {watcher_method, watcher_property, nullptr, {}};

}  // namespace

FakeTrayHost::FakeTrayHost(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here, where State is complete, because unique_ptr cannot delete an incomplete type.
FakeTrayHost::~FakeTrayHost() = default;

std::expected<std::unique_ptr<FakeTrayHost>, std::string> FakeTrayHost::start() {
  auto state = std::make_unique<State>();
  // Without forking the daemon stays this process's child, and it prints its address to standard
  // output, where next_line reads it.
  auto bus = ChildProcess::start(
      {"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"},
      std::filesystem::temp_directory_path());
  if (!bus) return std::unexpected("dbus-daemon: " + bus.error());
  state->bus.emplace(std::move(*bus));
  const auto address = state->bus->next_line(std::chrono::seconds(10));
  if (!address || address->empty()) return std::unexpected("dbus-daemon printed no address");
  ::setenv("DBUS_SESSION_BUS_ADDRESS", address->c_str(), 1);

  GError* error = nullptr;
  // A connection opened by address is private, so State may close it. The message-bus flag makes
  // it say hello to the daemon and receive a unique name.
  state->connection = g_dbus_connection_new_for_address_sync(
      address->c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  if (state->connection == nullptr) return std::unexpected(error_text(error));

  state->context = g_main_context_new();
  state->loop = g_main_loop_new(state->context, FALSE);
  // GDBus delivers callbacks to the context that is thread-default at registration. Without this
  // push they would go to the global default context, which nothing here runs. Each way out below
  // must pop it.
  g_main_context_push_thread_default(state->context);
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kWatcherXml, &error);
  if (node == nullptr) {
    g_main_context_pop_thread_default(state->context);
    return std::unexpected(error_text(error));
  }
  // Registered before the name is requested, so a client that sees the name finds the object. The
  // raw State pointer stays valid when the unique_ptr moves, since State itself does not.
  state->registration =
      g_dbus_connection_register_object(state->connection, kWatcherPath, node->interfaces[0],
                                        &kWatcherVTable, state.get(), nullptr, &error);
  g_dbus_node_info_unref(node);
  if (state->registration == 0) {
    g_main_context_pop_thread_default(state->context);
    return std::unexpected(error_text(error));
  }
  state->owner =
      g_bus_own_name_on_connection(state->connection, kWatcherName, G_BUS_NAME_OWNER_FLAGS_NONE,
                                   nullptr, nullptr, nullptr, nullptr);
  // Popping also releases the context, which the new thread must be able to acquire.
  g_main_context_pop_thread_default(state->context);
  // Captures the two pointers by value because `state` is moved away just below.
  state->thread = std::jthread([loop = state->loop, context = state->context] {
    g_main_context_push_thread_default(context);
    g_main_loop_run(loop);
    g_main_context_pop_thread_default(context);
  });
  return std::unique_ptr<FakeTrayHost>(new FakeTrayHost(std::move(state)));
}

// Labels "A" and "B" give "A|B". A failed menu query also gives an empty string, so emptiness
// alone does not prove that no icon is registered.
std::string FakeTrayHost::menu_labels() {
  const auto entries = state_->entries();
  if (!entries) return {};
  std::string labels;
  for (const auto& [id, label] : *entries) labels += (labels.empty() ? "" : "|") + label;
  return labels;
}

// Looks every 200 ms and retries while the menu cannot be read or lacks the label; once the label
// is found, a failing call ends the wait. The deadline is checked only between looks, so slow bus
// calls can overrun it, and a zero timeout never looks.
std::expected<void, std::string> FakeTrayHost::choose(const std::string& label,
                                                      std::chrono::milliseconds timeout) {
  std::string last_error = "never looked";
  for (auto end = std::chrono::steady_clock::now() + timeout;
       std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(std::chrono::milliseconds(200))) {
    const auto entries = state_->entries();
    if (!entries) {
      last_error = entries.error();
      continue;
    }
    for (const auto& [id, shown] : *entries) {
      if (shown != label) continue;
      const auto item = state_->first_item();
      // `item` has a value here, since entries() succeeded and icons are never removed.
      const auto path = state_->menu_path(*item);
      if (!path) return std::unexpected(path.error());
      auto answer = state_->call(item->bus_name, *path, "com.canonical.dbusmenu", "Event",
                                 g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0));
      if (!answer) return std::unexpected(answer.error());
      g_variant_unref(*answer);
      return {};
    }
    // Queries the menu afresh, so the message may show a newer state than the entries just
    // compared.
    last_error = "the menu shows " + menu_labels();
  }
  return std::unexpected("no entry \"" + label + "\": " + last_error);
}

}  // namespace velka::test
