/*
 * Registers the page commands of the window, webview, event and app groups as handlers that
 * translate between JSON and the Backend behind `app.windows()`. A handler returns JSON text or an
 * error text, and `add` turns either into the call's answer. Arguments are read through `Args`,
 * and the larger `options` object through `Options`, which starts from defaults and keeps the
 * first error. VELKA_TRY leaves the handler with the error of a failed step, so the Backend is not
 * asked to act on a bad argument.
 */
#include "framework/core_commands.h"

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/json_text.h"
#include "base/try.h"
#include "framework/asset_protocol.h"
#include "framework/json_errors.h"

namespace velka::framework {

namespace {

using nlohmann::json;
template <typename T>
using Result = std::expected<T, std::string>;

// A command answering JSON text or failing with a text.
using CoreCommand = std::function<Result<std::string>(const AppHandle& app, const CommandCall&)>;

// Registers `command` under the full name pages call, such as "plugin:window|show". The answer is
// given in the same call that runs the command, so a command cannot put it off: it must finish its
// work, or hand it on, before it returns.
void add(const AppHandle& app, const std::string& key, CoreCommand command) {
  app.register_plugin_command(
      key, [command = std::move(command)](const AppHandle& app, CommandCall call) {
        auto answer = command(app, call);
        if (answer) {
          call.responder.respond(JsonAnswer{std::move(*answer)});
        } else {
          call.responder.reject(answer.error());
        }
      });
}

// Named arguments of a call, read with the framework's argument error texts.
class Args {
 public:
  // Only a reference to the call is kept, so an `Args` and the pointers it returns are valid no
  // longer than the call itself.
  explicit Args(const CommandCall& call) : call_(call) {}

  // The value under `key`, or nullptr when it is absent or null.
  Result<const json*> optional(std::string_view key) const {
    const auto* body = std::get_if<json>(&call_.body);
    if (body == nullptr || !(body->is_object() || body->is_null())) {
      return std::unexpected(frame(key, "the arguments are not an object of named values"));
    }
    if (body->is_null()) return nullptr;  // no arguments at all
    auto it = body->find(key);
    // An explicit null counts as absent: `{"label": null}` and `{}` both address the calling
    // window. The pointer leads into the call's body and copies nothing.
    return it == body->end() || it->is_null() ? nullptr : &*it;
  }
  // Turns absence into an error that names the command without its plug-in part.
  // "plugin:window|set_size" without `value` gives "invalid args `value` for command `set_size`:
  // command set_size missing required key value".
  Result<const json*> required(std::string_view key) const {
    const json* value = VELKA_TRY(optional(key));
    if (value == nullptr) {
      return std::unexpected(
          frame(key, fmt::format("command {} missing required key {}", command(), key)));
    }
    return value;
  }
  Result<std::string> text(std::string_view key) const {
    const json* value = VELKA_TRY(required(key));
    if (!value->is_string()) return std::unexpected(invalid(key, *value, "a string"));
    return value->get<std::string>();
  }
  Result<bool> boolean(std::string_view key) const {
    const json* value = VELKA_TRY(required(key));
    if (!value->is_boolean()) return std::unexpected(invalid(key, *value, "a boolean"));
    return value->get<bool>();
  }
  // Numbers `first` and `second` of the object under `key`.
  Result<std::pair<double, double>> number_pair(std::string_view key, const char* first,
                                                const char* second) const {
    // Errors are framed under the outer key, so the page reads `value` as the bad argument even
    // when only its `height` is missing. The fields are checked in order and the first failure is
    // returned; further fields are ignored.
    const json* value = VELKA_TRY(required(key));
    if (!value->is_object()) return std::unexpected(invalid(key, *value, "a map"));
    double numbers[2];
    const char* names[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
      auto it = value->find(names[i]);
      if (it == value->end())
        return std::unexpected(frame(key, json_errors::missing_field(names[i])));
      // Integers and fractions both pass and become doubles: `{"width": 800, "height": 600.5}`
      // gives 800.0 and 600.5. A null field was found, so it fails as a wrong type, not as
      // missing.
      if (!it->is_number()) return std::unexpected(invalid(key, *it, "f64"));
      numbers[i] = it->get<double>();
    }
    return std::pair{numbers[0], numbers[1]};
  }
  // The window a window command addresses: its `label`, by default the calling window.
  Result<std::string> target() const {
    // Whether the window exists is not checked here; the Backend's own lookup or `require_window`
    // reports an unknown label.
    const json* label = VELKA_TRY(optional("label"));
    if (label == nullptr) return call_.window_label;
    if (!label->is_string()) return std::unexpected(invalid("label", *label, "a string"));
    return label->get<std::string>();
  }

 private:
  std::string_view command() const { return short_command_name(call_.name); }
  std::string frame(std::string_view key, std::string_view reason) const {
    return invalid_args_error(call_.name, key, reason);
  }
  std::string invalid(std::string_view key, const json& found, std::string_view expected) const {
    return frame(key, json_errors::invalid_type(found, expected));
  }

  const CommandCall& call_;
};

Result<std::string> null_answer(const Status& status) {
  if (!status) return std::unexpected(status.error());
  return "null";
}

// Coordinates are signed because a monitor left of or above the origin has negative ones, such as
// x = -1920.
std::string position_json(std::int32_t x, std::int32_t y) {
  return base::JsonWriter().begin_object().key("x").i64(x).key("y").i64(y).end_object().take();
}

std::string size_json(std::uint32_t width, std::uint32_t height) {
  return base::JsonWriter()
      .begin_object()
      .key("width")
      .u64(width)
      .key("height")
      .u64(height)
      .end_object()
      .take();
}

std::string optional_monitor_json(const std::optional<Monitor>& monitor) {
  return monitor ? monitor_json(*monitor) : "null";
}

// Needed where the Backend call returns nothing: `request_close` cannot report an unknown label,
// so without this check the page would be told of success.
Result<std::string> require_window(const AppHandle& app, const std::string& label) {
  if (!app.has_window(label)) return std::unexpected(fmt::format("window `{}` not found", label));
  return label;
}

// Labels may hold letters, digits, "-", "/", ":" and "_".
bool valid_label(std::string_view label) {
  // `isalnum` is undefined for negative values, which a plain `char` holding a byte above 127 can
  // have, hence the cast.
  return !label.empty() && std::ranges::all_of(label, [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '/' || c == ':' ||
           c == '_';
  });
}

void register_window_commands(const AppHandle& app) {
  using Action = Status (Backend::*)(const std::string&);
  const std::pair<const char*, Action> actions[] = {
      {"show", &Backend::show},           {"hide", &Backend::hide},
      {"minimize", &Backend::minimize},   {"unminimize", &Backend::unminimize},
      {"set_focus", &Backend::set_focus}, {"start_dragging", &Backend::start_dragging},
  };
  for (const auto& [name, action] : actions) {
    // `action` is captured by value because the table is gone once registration returns, while the
    // handlers live on.
    add(app, fmt::format("plugin:window|{}", name),
        [action](const AppHandle& app, const CommandCall& call) -> Result<std::string> {
          const std::string label = VELKA_TRY(Args(call).target());
          return null_answer((app.windows().*action)(label));
        });
  }
  add(app, "plugin:window|close",
      [](const AppHandle& app, const CommandCall& call) -> Result<std::string> {
        const std::string label = VELKA_TRY(require_window(app, VELKA_TRY(Args(call).target())));
        // This only asks the window to close, so the null answer means that the request was made,
        // not that the window is gone.
        app.windows().request_close(label);
        return "null";
      });
  add(app, "plugin:window|set_always_on_top",
      [](const AppHandle& app, const CommandCall& call) -> Result<std::string> {
        const Args args(call);
        const std::string label = VELKA_TRY(args.target());
        return null_answer(
            app.windows().set_always_on_top(label, VELKA_TRY(args.boolean("value"))));
      });
  add(app, "plugin:window|set_size",
      [](const AppHandle& app, const CommandCall& call) -> Result<std::string> {
        const Args args(call);
        const std::string label = VELKA_TRY(args.target());
        // Sizes come in logical units, while `inner_size` answers physical pixels: at scale 2,
        // GtkBackend reports a window 800 units wide as 1600.
        const auto [width, height] = VELKA_TRY(args.number_pair("value", "width", "height"));
        return null_answer(app.windows().set_size(label, LogicalSize{width, height}));
      });
  add(app, "plugin:window|set_position",
      [](const AppHandle& app, const CommandCall& call) -> Result<std::string> {
        const Args args(call);
        const std::string label = VELKA_TRY(args.target());
        const auto [x, y] = VELKA_TRY(args.number_pair("value", "x", "y"));
        return null_answer(app.windows().set_position(label, LogicalPosition{x, y}));
      });

  add(app, "plugin:window|is_visible",
      [](const AppHandle& app, const CommandCall& call) -> Result<std::string> {
        const bool visible = VELKA_TRY(app.windows().is_visible(VELKA_TRY(Args(call).target())));
        return visible ? "true" : "false";
      });
  add(app, "plugin:window|is_minimized",
      [](const AppHandle& app, const CommandCall& call) -> Result<std::string> {
        const bool minimized =
            VELKA_TRY(app.windows().is_minimized(VELKA_TRY(Args(call).target())));
        return minimized ? "true" : "false";
      });
  add(app, "plugin:window|scale_factor",
      [](const AppHandle& app, const CommandCall& call) -> Result<std::string> {
        return base::json_f64(
            VELKA_TRY(app.windows().scale_factor(VELKA_TRY(Args(call).target()))));
      });
  add(app, "plugin:window|inner_size",
      [](const AppHandle& app, const CommandCall& call) -> Result<std::string> {
        const PhysicalSize size =
            VELKA_TRY(app.windows().inner_size(VELKA_TRY(Args(call).target())));
        return size_json(size.width, size.height);
      });
  add(app, "plugin:window|outer_position",
      [](const AppHandle& app, const CommandCall& call) -> Result<std::string> {
        const PhysicalPosition position =
            VELKA_TRY(app.windows().outer_position(VELKA_TRY(Args(call).target())));
        return position_json(position.x, position.y);
      });
  add(app, "plugin:window|current_monitor",
      [](const AppHandle& app, const CommandCall& call) -> Result<std::string> {
        return optional_monitor_json(
            VELKA_TRY(app.windows().current_monitor(VELKA_TRY(Args(call).target()))));
      });
  add(app, "plugin:window|primary_monitor",
      [](const AppHandle& app, const CommandCall&) -> Result<std::string> {
        return optional_monitor_json(app.windows().primary_monitor());
      });
  add(app, "plugin:window|available_monitors",
      [](const AppHandle& app, const CommandCall&) -> Result<std::string> {
        base::JsonWriter out;
        out.begin_array();
        for (const auto& monitor : app.windows().available_monitors()) {
          // `monitor_json` gives finished JSON, so `raw` inserts it as it is; no monitors at all
          // gives an empty list.
          out.raw(monitor_json(monitor));
        }
        return out.end_array().take();
      });
  add(app, "plugin:window|cursor_position",
      [](const AppHandle& app, const CommandCall&) -> Result<std::string> {
        const auto position = app.windows().cursor_position();
        if (!position) return std::unexpected("the cursor position is not available");
        return position_json(position->x, position->y);
      });
  add(app, "plugin:window|get_all_windows",
      [](const AppHandle& app, const CommandCall&) -> Result<std::string> {
        return base::JsonWriter().string_array(app.windows().window_labels()).take();
      });
}

// Written out in full because `window_config_from_options` receives only the options, not the call
// whose name `Args` uses for the same frame.
std::string options_error(std::string_view reason) {
  return fmt::format("invalid args `options` for command `create_webview_window`: {}", reason);
}

// Optional fields of `options`, each replacing a default when present and not null; the first
// ill-typed field is kept as the error.
class Options {
 public:
  explicit Options(const json& options) : options_(options) {}

  // The accepted JSON type follows from the C++ type of the field: bool, string, or otherwise any
  // number. A wrong type leaves `into` at its default and records an error, as with `{"width":
  // "800"}`.
  template <typename T>
  void read(const char* key, T& into, std::string_view expected) {
    const json* value = present(key);
    if (value == nullptr) return;
    const bool fits = std::is_same_v<T, bool>          ? value->is_boolean()
                      : std::is_same_v<T, std::string> ? value->is_string()
                                                       : value->is_number();
    if (fits) {
      into = value->get<T>();
    } else {
      fail(key, *value, expected);
    }
  }
  void read(const char* key, std::optional<double>& into) {
    double number = 0;
    // Leaving early keeps the default; otherwise an absent field would be stored as 0. After a
    // wrong type `into` does hold 0, so the caller must look at `error()` before it uses the
    // values.
    if (present(key) == nullptr) return;
    read(key, number, "f64");
    into = number;
  }
  void read_color(const char* key, std::array<std::uint8_t, 4>& into) {
    const json* value = present(key);
    if (value == nullptr) return;
    // A fraction such as 255.0 is refused, since only integers pass. The range is tested on 64
    // bits before the narrowing to a byte below, which would turn 256 into 0.
    const auto is_channel = [](const json& c) {
      return c.is_number_integer() && c.get<std::int64_t>() >= 0 && c.get<std::int64_t>() <= 255;
    };
    if (!value->is_array() || value->size() < 3 || value->size() > 4 ||
        !std::ranges::all_of(*value, is_channel)) {
      return fail(key, *value, "a list of 3 or 4 channels from 0 to 255");
    }
    for (std::size_t i = 0; i < 4; ++i) {
      // With three channels the fourth is 255: `[30, 30, 46]` is stored as 30, 30, 46, 255.
      into[i] = i < value->size() ? (*value)[i].get<std::uint8_t>() : 255;
    }
  }
  const std::optional<std::string>& error() const { return error_; }

 private:
  const json* present(const char* key) const {
    auto it = options_.find(key);
    return it == options_.end() || it->is_null() ? nullptr : &*it;
  }
  void fail(const char* key, const json& found, std::string_view expected) {
    // Keeps the first error in the order of the `read` calls, not of the page's object: with
    // `width` and `height` both wrong, only `width` is named.
    if (!error_)
      error_ =
          options_error(fmt::format("{} in `{}`", json_errors::invalid_type(found, expected), key));
  }

  const json& options_;
  std::optional<std::string> error_;
};

void register_webview_commands(const AppHandle& app) {
  add(app, "plugin:webview|create_webview_window",
      [](const AppHandle& app, const CommandCall& call) -> Result<std::string> {
        const json* options = VELKA_TRY(Args(call).required("options"));
        const WindowConfig config = VELKA_TRY(window_config_from_options(*options));
        return null_answer(app.windows().create_window(config));
      });
}

// An event's name: letters, digits, "-", "/", ":" and "_".
Result<std::string> event_name(const CommandCall& call) {
  std::string event = VELKA_TRY(Args(call).text("event"));
  if (!valid_label(event)) {
    return std::unexpected(
        "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.");
  }
  return event;
}

// The payload a page sends with an event, as JSON text (null when it sends none).
std::string payload_of(const CommandCall& call) {
  // Raw bytes, a non-object body and a missing payload all give null. Otherwise `dump` writes the
  // value back as JSON text, which `dispatch_script` places in a script as it stands.
  const auto* body = std::get_if<json>(&call.body);
  if (body == nullptr || !body->is_object()) return "null";
  auto it = body->find("payload");
  return it == body->end() ? "null" : it->dump();
}

void register_event_commands(const AppHandle& app) {
  add(app, "plugin:event|emit",
      [](const AppHandle& app, const CommandCall& call) -> Result<std::string> {
        app.emit(VELKA_TRY(event_name(call)), payload_of(call));
        return "null";
      });
  add(app, "plugin:event|emit_to",
      [](const AppHandle& app, const CommandCall& call) -> Result<std::string> {
        const std::string event = VELKA_TRY(event_name(call));
        app.emit_to(VELKA_TRY(Args(call).text("target")), event, payload_of(call));
        return "null";
      });
  for (const bool listening : {true, false}) {
    add(app, listening ? "plugin:event|listen" : "plugin:event|unlisten",
        [listening](const AppHandle& app, const CommandCall& call) -> Result<std::string> {
          const std::string event = VELKA_TRY(event_name(call));
          // The caller's own label is used and no `label` argument is read, so a page changes the
          // subscriptions of its own window only.
          app.windows().set_page_listening(call.window_label, event, listening);
          return "null";
        });
  }
}

void register_app_queries(const AppHandle& app) {
  add(app, "plugin:app|version",
      [](const AppHandle& app, const CommandCall&) -> Result<std::string> {
        return base::json_quote(app.context().package.version.to_string());
      });
  add(app, "plugin:app|name", [](const AppHandle& app, const CommandCall&) -> Result<std::string> {
    return base::json_quote(app.context().package.name);
  });
}

}  // namespace

std::expected<WindowConfig, std::string> window_config_from_options(const json& options) {
  // Checked first because `contains` is false for a list or a number, which would then be reported
  // as a missing label instead of a wrong type.
  if (!options.is_object()) {
    return std::unexpected(options_error(json_errors::invalid_type(options, "a map")));
  }
  if (!options.contains("label"))
    return std::unexpected(options_error(json_errors::missing_field("label")));
  Options read(options);
  WindowConfig config;
  // The page's text is held apart from `config.url`, which receives only what `app_url` has
  // accepted. It starts as the config's default, so leaving out `url` opens the default page.
  std::string url = config.url;
  read.read("label", config.label, "a string");
  read.read("url", url, "a string");
  read.read("title", config.title, "a string");
  read.read("width", config.width, "f64");
  read.read("height", config.height, "f64");
  read.read("minWidth", config.min_width);
  read.read("minHeight", config.min_height);
  read.read("x", config.x);
  read.read("y", config.y);
  read.read("visible", config.visible, "a boolean");
  read.read("focus", config.focus, "a boolean");
  read.read("resizable", config.resizable, "a boolean");
  read.read("decorations", config.decorations, "a boolean");
  read.read("transparent", config.transparent, "a boolean");
  read.read("alwaysOnTop", config.always_on_top, "a boolean");
  read.read("skipTaskbar", config.skip_taskbar, "a boolean");
  read.read("shadow", config.shadow, "a boolean");
  read.read("visibleOnAllWorkspaces", config.visible_on_all_workspaces, "a boolean");
  read.read_color("backgroundColor", config.background_color);
  // One check after all reads is enough because `Options` keeps the first error; the values read
  // above must not be used before it.
  if (read.error()) return std::unexpected(*read.error());
  if (!valid_label(config.label)) {
    return std::unexpected(
        "Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`.");
  }
  // GtkBackend's `create_window` runs `app_url` on this result again, so `app_url` has to accept
  // its own output.
  config.url = VELKA_TRY(app_url(url));
  return config;
}

// Nested parts arrive as finished JSON and go in through `raw`, whereas the name passes through
// `string` to be quoted. The work area repeats the position and size shape of the whole monitor.
std::string monitor_json(const Monitor& monitor) {
  return base::JsonWriter()
      .begin_object()
      .key("name")
      .string(monitor.name)
      .key("position")
      .raw(position_json(monitor.position.x, monitor.position.y))
      .key("size")
      .raw(size_json(monitor.size.width, monitor.size.height))
      .key("scaleFactor")
      .f64(monitor.scale_factor)
      .key("workArea")
      .begin_object()
      .key("position")
      .raw(position_json(monitor.work_area_position.x, monitor.work_area_position.y))
      .key("size")
      .raw(size_json(monitor.work_area_size.width, monitor.work_area_size.height))
      .end_object()
      .end_object()
      .take();
}

// The groups use separate name prefixes and share no state, so their order does not matter.
void register_core_commands(const AppHandle& app) {
  register_window_commands(app);
  register_webview_commands(app);
  register_event_commands(app);
  register_app_queries(app);
}

}  // namespace velka::framework
