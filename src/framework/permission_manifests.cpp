/*
 * Holds the built-in table of permission groups: the commands each group knows and the part of
 * them its default set allows. build_manifests() fills the table in one go, with all_by_default()
 * as a shorthand for groups that hold nothing back, and permission_manifests() builds it on first
 * use and hands out a read-only view. Names and commands are string views, here taken from
 * literals, so the table owns none of its text.
 */
#include "framework/permission_manifests.h"

namespace velka::framework {

namespace {

// A group whose default set allows every one of its commands.
PermissionGroup all_by_default(std::string_view name, std::vector<std::string_view> commands) {
  // The views are stored as they are, so the text behind `name` and `commands` must live as long
  // as the table; string literals do.
  PermissionGroup group{name, std::move(commands), {}, {}, {}, {}};
  // Copies from the group, because the `commands` parameter has already been moved from and can no
  // longer be relied on to hold the list.
  group.default_commands = group.commands;
  return group;
}

std::vector<PermissionGroup> build_manifests() {
  // Entries are filled by position: name, commands, default commands, then three lists that most
  // groups leave empty. Swapping the second and third lists would still compile, yet would change
  // what is allowed by default.
  std::vector<PermissionGroup> groups;

  // This group has no commands of its own. Its fifth list names the default set of each "core:"
  // group built below, so a new "core:" group needs its own entry here to be part of it.
  groups.push_back({"core",
                    {},
                    {},
                    {},
                    {"core:app:default", "core:event:default", "core:image:default",
                     "core:menu:default", "core:path:default", "core:resources:default",
                     "core:tray:default", "core:webview:default", "core:window:default"},
                    {}});

  // Eight of the fifteen commands are in the default set. The other seven, from app_show to
  // set_dock_visibility, are known to the group but left out, and a command added to the first
  // list alone joins them.
  groups.push_back({"core:app",
                    {"version", "name", "framework_version", "identifier", "bundle_type",
                     "register_listener", "remove_listener", "supports_multiple_windows",
                     "app_show", "app_hide", "default_window_icon", "set_app_theme",
                     "fetch_data_store_identifiers", "remove_data_store", "set_dock_visibility"},
                    {"version", "name", "framework_version", "identifier", "bundle_type",
                     "register_listener", "remove_listener", "supports_multiple_windows"},
                    {},
                    {},
                    {}});

  // With all_by_default() there is one list to maintain, so a command added to such a group is
  // allowed by default at once. A command that should not be needs the written-out form with two
  // lists, as in core:app.
  groups.push_back(all_by_default("core:event", {"emit", "emit_to", "listen", "unlisten"}));
  groups.push_back(
      all_by_default("core:image", {"new", "from_bytes", "from_path", "rgba", "size"}));
  groups.push_back(all_by_default("core:menu", {"append",
                                                "create_default",
                                                "get",
                                                "insert",
                                                "is_checked",
                                                "is_enabled",
                                                "items",
                                                "new",
                                                "popup",
                                                "prepend",
                                                "remove",
                                                "remove_at",
                                                "set_accelerator",
                                                "set_as_app_menu",
                                                "set_as_help_menu_for_nsapp",
                                                "set_as_window_menu",
                                                "set_as_windows_menu_for_nsapp",
                                                "set_checked",
                                                "set_enabled",
                                                "set_icon",
                                                "set_text",
                                                "text"}));
  groups.push_back(
      all_by_default("core:path", {"basename", "dirname", "extname", "is_absolute", "join",
                                   "normalize", "resolve", "resolve_directory"}));
  groups.push_back(all_by_default("core:resources", {"close"}));
  groups.push_back(all_by_default(
      "core:tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                    "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
                    "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}));

  // Only four commands are in the default set: three that report on webviews, and
  // internal_toggle_devtools. Those that create, close, move or resize a webview are listed as
  // commands only.
  groups.push_back(
      {"core:webview",
       {"create_webview_window", "create_webview", "get_all_webviews", "internal_toggle_devtools",
        "webview_position", "webview_size", "webview_close", "webview_hide", "webview_show",
        "set_webview_size", "set_webview_position", "set_webview_focus", "set_webview_zoom",
        "set_webview_background_color", "clear_all_browsing_data", "print", "reparent"},
       {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"},
       {},
       {},
       {}});

  // This list serves twice: as the whole default set of core:window and as the start of its
  // command list. Despite the variable's name it also holds internal_toggle_maximize, so an entry
  // belongs here if it should be allowed by default, whether or not it is a query.
  std::vector<std::string_view> window_queries{
      "activity_name",      "available_monitors", "current_monitor", "cursor_position",
      "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
      "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
      "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
      "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
      "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
      "scale_factor",       "scene_identifier",   "theme",           "title"};
  // Starting from a copy keeps every default command in the full command list too, without writing
  // the names twice.
  std::vector<std::string_view> window_commands = window_queries;
  // What is appended here is known to the group but not allowed by default. For example,
  // toggle_maximize is in this part, while internal_toggle_maximize came in with the defaults
  // above.
  window_commands.insert(window_commands.end(), {"close",
                                                 "hide",
                                                 "show",
                                                 "minimize",
                                                 "unminimize",
                                                 "toggle_maximize",
                                                 "maximize",
                                                 "unmaximize",
                                                 "set_always_on_top",
                                                 "set_always_on_bottom",
                                                 "set_focus",
                                                 "set_position",
                                                 "set_size",
                                                 "set_min_size",
                                                 "set_max_size",
                                                 "set_size_constraints",
                                                 "start_dragging",
                                                 "start_resize_dragging",
                                                 "create",
                                                 "destroy",
                                                 "center",
                                                 "request_user_attention",
                                                 "set_title",
                                                 "set_decorations",
                                                 "set_shadow",
                                                 "set_resizable",
                                                 "set_maximizable",
                                                 "set_minimizable",
                                                 "set_closable",
                                                 "set_enabled",
                                                 "set_focusable",
                                                 "set_fullscreen",
                                                 "set_skip_taskbar",
                                                 "set_icon",
                                                 "set_cursor_grab",
                                                 "set_cursor_visible",
                                                 "set_cursor_icon",
                                                 "set_cursor_position",
                                                 "set_ignore_cursor_events",
                                                 "set_visible_on_all_workspaces",
                                                 "set_content_protected",
                                                 "set_effects",
                                                 "set_theme",
                                                 "set_background_color",
                                                 "set_progress_bar",
                                                 "set_badge_count",
                                                 "set_badge_label",
                                                 "set_overlay_icon",
                                                 "set_title_bar_style"});
  // The full list goes second and the default list third; both are vectors of the same type, so
  // the compiler would not notice an exchange.
  groups.push_back({"core:window", window_commands, window_queries, {}, {}, {}});

  // Only get_current is a default; register, unregister and even is_registered are left out.
  groups.push_back({"deep-link",
                    {"get_current", "register", "unregister", "is_registered"},
                    {"get_current"},
                    {},
                    {},
                    {}});
  // The empty third list means that no dialog command is allowed by default, although all five are
  // known.
  groups.push_back({"dialog", {"open", "save", "message", "ask", "confirm"}, {}, {}, {}, {}});
  groups.push_back(all_by_default(
      "notification", {"batch", "cancel", "check_permissions", "create_channel", "delete_channel",
                       "get_active", "get_pending", "is_permission_granted", "list_channels",
                       "notify", "permission_state", "register_action_types", "register_listener",
                       "remove_active", "request_permission", "show"}));
  // open_path is the one command left out of the defaults. The name "allow-default-urls" appears
  // twice, first in the fourth list and then as the key of the entry that carries its URL
  // patterns, so a rename has to change both. The patterns are kept as JSON text in a raw string,
  // which must stay valid JSON; they cover mailto, tel, http and https, and a file: URL matches
  // none of them.
  groups.push_back(
      {"opener",
       {"open_url", "open_path", "reveal_item_in_dir"},
       {"open_url", "reveal_item_in_dir"},
       {"allow-default-urls"},
       {},
       {{"allow-default-urls",
         R"([{"url": "mailto:*"}, {"url": "tel:*"}, {"url": "http://*"}, {"url": "https://*"}])"}}});
  // Both commands are defaults, so the default set of this group is enough to end or restart the
  // application.
  groups.push_back(all_by_default("process", {"exit", "restart"}));
  // Nothing is allowed by default here, in contrast to the process group above.
  groups.push_back({"shell", {"execute", "spawn", "stdin_write", "kill", "open"}, {}, {}, {}, {}});
  groups.push_back(
      all_by_default("updater", {"check", "download", "install", "download_and_install"}));
  return groups;
}

}  // namespace

std::span<const PermissionGroup> permission_manifests() {
  // Built on the first call and kept until the process ends; the language makes this
  // initialization happen once even when several threads call at the same time.
  static const std::vector<PermissionGroup> manifests = build_manifests();
  // The span points into the static vector, which is const and never resized, so callers may keep
  // it and the references taken from it without copying.
  return manifests;
}

}  // namespace velka::framework
