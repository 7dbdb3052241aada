/*
 * Puts icons with menus into the desktop's tray. add() saves the image as a PNG, makes an
 * indicator that finds it by name, builds a GTK menu from the entries and keeps the result in
 * trays_ under its id. From then on a click goes from the menu widget to the configured handler,
 * and a text change goes from an item through post_ to its widget's label.
 */
#include "framework/gtk/tray_appindicator.h"

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include "framework/plugins/runtime_dir.h"

namespace velka::framework::gtk {

namespace {

// The image as a PNG file named `name`.png in `dir`.
Status write_icon(const Image& icon, const std::filesystem::path& dir, const std::string& name) {
  // Four bytes per pixel, so a 16 by 16 image must hold exactly 1024; gdk-pixbuf goes by width and
  // height and would read past a shorter buffer.
  if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != icon.width * icon.height * 4) {
    return std::unexpected("tray icon: the image is empty or malformed");
  }
  // The pixbuf borrows the image's pixels and has no function to free them, so it must be gone
  // before the image is.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(
      icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
      static_cast<int>(icon.height), static_cast<int>(icon.width * 4), nullptr, nullptr);
  GError* error = nullptr;
  const auto path = dir / (name + ".png");
  const bool saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, nullptr);
  g_object_unref(pixbuf);
  if (!saved) {
    std::string message = fmt::format("tray icon: {}", error ? error->message : "not saved");
    if (error) g_error_free(error);
    return std::unexpected(message);
  }
  return {};
}

// What one menu item needs at a click. Each is allocated for a single signal connection, and
// free_activation deletes it with that connection's closure.
struct Activation {
  std::function<void(const std::string&)> handler;
  std::string item_id;
};

void on_activate(GtkMenuItem*, gpointer data) {
  const auto* activation = static_cast<Activation*>(data);
  if (activation->handler) activation->handler(activation->item_id);
}

void free_activation(gpointer data, GClosure*) { delete static_cast<Activation*>(data); }

}  // namespace

struct AppIndicatorTrays::Tray {
  AppIndicator* indicator = nullptr;
  std::vector<std::shared_ptr<TrayMenuItem>> items;
  ~Tray() {
    // Items are shared and can outlive the tray, so their observers are replaced with empty ones.
    for (const auto& item : items) item->observe_text({});
    if (indicator != nullptr) g_object_unref(indicator);
  }
};

AppIndicatorTrays::AppIndicatorTrays(std::function<void(std::function<void()>)> post)
    : post_(std::move(post)) {}

AppIndicatorTrays::~AppIndicatorTrays() = default;

Status AppIndicatorTrays::add(TrayIconConfig config) {
  if (trays_.contains(config.id)) {
    return std::unexpected(fmt::format("a tray icon with id `{}` already exists", config.id));
  }
  auto dir = plugins::private_runtime_dir();
  if (!dir) return std::unexpected("tray icon: " + dir.error());
  // The file has to exist before the indicator is made, which looks in this folder for an icon
  // named after the id. A failure up to here leaves trays_ as it was.
  if (auto written = write_icon(config.icon, *dir, config.id); !written) return written;

  auto tray = std::make_shared<Tray>();
  tray->indicator =
      app_indicator_new_with_path(config.id.c_str(), config.id.c_str(),
                                  APP_INDICATOR_CATEGORY_APPLICATION_STATUS, dir->c_str());
  GtkWidget* menu = gtk_menu_new();
  std::weak_ptr<Tray> alive = tray;
  for (const auto& entry : config.menu) {
    const auto* item = std::get_if<std::shared_ptr<TrayMenuItem>>(&entry);
    if (item == nullptr) {
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
      continue;
    }
    GtkWidget* widget = gtk_menu_item_new_with_label((*item)->text().c_str());
    g_signal_connect_data(widget, "activate", G_CALLBACK(on_activate),
                          new Activation{config.on_menu_event, (*item)->id()}, free_activation,
                          GConnectFlags{});
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
    tray->items.push_back(*item);
    (*item)->observe_text([post = post_, alive, widget, weak_item = std::weak_ptr(*item)] {
      // The widget pointer is bare and good only while the tray lives, so the queued task checks
      // both the tray and the item when it runs.
      post([alive, widget, weak_item] {
        auto item = weak_item.lock();
        if (alive.lock() && item)
          gtk_menu_item_set_label(GTK_MENU_ITEM(widget), item->text().c_str());
      });
    });
  }
  gtk_widget_show_all(menu);
  app_indicator_set_menu(tray->indicator, GTK_MENU(menu));
  app_indicator_set_status(tray->indicator, APP_INDICATOR_STATUS_ACTIVE);
  trays_.emplace(config.id, std::move(tray));
  return {};
}

_AppIndicator* AppIndicatorTrays::indicator(const std::string& id) const {
  auto it = trays_.find(id);
  return it == trays_.end() ? nullptr : it->second->indicator;
}

}  // namespace velka::framework::gtk
