// The tray through Ayatana AppIndicator on a real GTK main loop (an X display, no tray host).
#include "framework/gtk/tray_appindicator.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include "lib/tray.h"
#include "shell/shell_test_support.h"

namespace velka::framework::gtk {
namespace {

// Queues a task on the GTK main loop. GLib takes only a plain function and a pointer, so the task
// is moved to the heap and handed over through that pointer.
void post_to_gtk(std::function<void()> task) {
  g_idle_add(
      [](gpointer data) -> gboolean {
        // Takes ownership back, so the task is freed after its single run.
        std::unique_ptr<std::function<void()>> task(static_cast<std::function<void()>*>(data));
        (*task)();
        // Removes the source after one call; another call would use the task that was just freed.
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)));
}

// Runs what is waiting and returns. The check comes first because gtk_main_iteration blocks when
// there is nothing to do.
void pump() {
  while (gtk_events_pending()) gtk_main_iteration();
}

std::vector<GtkWidget*> menu_items(AppIndicator* indicator) {
  GtkMenu* menu = app_indicator_get_menu(indicator);
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  std::vector<GtkWidget*> items;
  for (GList* child = children; child != nullptr; child = child->next) {
    items.push_back(GTK_WIDGET(child->data));
  }
  // Frees only the list, which belongs to the caller. The widgets still belong to the menu, so the
  // returned pointers last no longer than it does.
  g_list_free(children);
  return items;
}

TEST(AppIndicatorTray, ShowsTheMenuFollowsTextChangesAndReportsChoices) {
  // Comes first so that the icon file is written under the temporary runtime folder, where it is
  // looked for below.
  test::TempHome home;
  ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs an X display";
  // Kept by the test as well as the menu, so its text can be changed after the configuration has
  // been moved away.
  auto quick = std::make_shared<TrayMenuItem>("tray_quick", "Start Quick Note");
  std::vector<std::string> chosen;
  TrayIconConfig config{"velka-tray",
                        lib::tray_icon_image(),
                        {std::make_shared<TrayMenuItem>("tray_open", "Open Velka"), quick,
                         TraySeparator{}, std::make_shared<TrayMenuItem>("tray_quit", "Quit")},
                        [&chosen](const std::string& id) { chosen.push_back(id); }};
  AppIndicatorTrays trays(post_to_gtk);
  ASSERT_TRUE(trays.add(std::move(config)));
  // An identifier that is already in use is refused, and the checks below show the first tray
  // still in place.
  EXPECT_FALSE(trays.add({"velka-tray", lib::tray_icon_image(), {}, {}}));

  AppIndicator* indicator = trays.indicator("velka-tray");
  ASSERT_NE(indicator, nullptr);
  EXPECT_EQ(app_indicator_get_status(indicator), APP_INDICATOR_STATUS_ACTIVE);
  EXPECT_STREQ(app_indicator_get_icon(indicator), "velka-tray");
  const auto icon_file = home.path() / "run" / "velka" / "velka-tray.png";
  GdkPixbuf* icon = gdk_pixbuf_new_from_file(icon_file.c_str(), nullptr);
  ASSERT_NE(icon, nullptr) << icon_file;
  EXPECT_EQ(gdk_pixbuf_get_width(icon), 88);
  EXPECT_TRUE(gdk_pixbuf_get_has_alpha(icon));
  g_object_unref(icon);

  auto items = menu_items(indicator);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(items[0])), "Open Velka");
  EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(items[1])), "Start Quick Note");
  EXPECT_TRUE(GTK_IS_SEPARATOR_MENU_ITEM(items[2]));

  quick->set_text("Stop Note");
  // The label is checked only after the queued idle tasks have run, as changes may reach GTK
  // through post_to_gtk. The same widget must show the new text, so the item is updated in place
  // and not rebuilt.
  pump();
  EXPECT_STREQ(gtk_menu_item_get_label(GTK_MENU_ITEM(items[1])), "Stop Note");

  gtk_menu_item_activate(GTK_MENU_ITEM(items[1]));
  gtk_menu_item_activate(GTK_MENU_ITEM(items[3]));
  // No pump() is needed: activating an item emits its signal at once, so both choices are already
  // recorded, in order.
  EXPECT_EQ(chosen, (std::vector<std::string>{"tray_quick", "tray_quit"}));
}

}  // namespace
}  // namespace velka::framework::gtk
