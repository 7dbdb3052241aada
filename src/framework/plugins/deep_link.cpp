/*
 * Validates the configured URL schemes, registers them through a desktop entry and remembers the
 * last link accepted. Initialization passes the program's own command line to accept() before
 * pages can listen, so they fetch that link with a command, while handle_command_line() also emits
 * the link as an event. Both ways update one current link under a mutex. For registration,
 * register_all() collects the folder, names and executable, and register_schemes() builds the
 * whole entry before it touches the disk.
 */
#include "framework/plugins/deep_link.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/atomic_file.h"
#include "base/json_text.h"
#include "framework/plugins/spawn.h"
#include "framework/plugins/url.h"

namespace velka::framework::plugins {

namespace {

// The empty test must come first, since scheme[0] is read next. Capitals are refused: "my-app"
// passes, "MyApp" and "1app" do not. The allowed characters also exclude ";" and line breaks,
// which would split the MimeType list.
bool valid_scheme(std::string_view scheme) {
  if (scheme.empty() || !(scheme[0] >= 'a' && scheme[0] <= 'z')) return false;
  return std::ranges::all_of(scheme, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  });
}

// One argument of an Exec line: always quoted, with the characters that quoting reserves escaped
// for the quoting rule and once more for the entry's string escapes, and "%" doubled.
std::expected<std::string, std::string> exec_argument(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    // A line break would end the Exec line early. The cast keeps UTF-8 bytes above 0x7f, negative
    // where char is signed, from counting as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      return std::unexpected(fmt::format("cannot name {:?} in a desktop entry", std::string(text)));
    }
    switch (c) {
      case '"':
      case '`':
      case '$':
        // The literal is two backslashes: a$b is written as a\\$b, the string escapes reduce that
        // to a\$b, and the quoting rule to a$b.
        out += "\\\\";
        out += c;
        break;
      case '\\':
        // One backslash becomes four: the string escapes halve them to two, the quoting rule to
        // one.
        out += "\\\\\\\\";
        break;
      // A single "%" would start a field code such as the %u that desktop_entry() appends.
      case '%':
        out += "%%";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

std::string json_string_array(const std::vector<std::string>& items) {
  base::JsonWriter writer;
  writer.string_array(items);
  return writer.take();
}

}  // namespace

std::expected<std::string, std::string> desktop_entry(const SchemeRegistration& registration) {
  auto exec = exec_argument(registration.executable.string());
  if (!exec) return std::unexpected(exec.error());
  std::string mime_types;
  for (const auto& scheme : registration.schemes) {
    if (!valid_scheme(scheme)) return std::unexpected(fmt::format("invalid scheme {:?}", scheme));
    // Each item ends with a semicolon, so schemes "a" and "b" give
    // "x-scheme-handler/a;x-scheme-handler/b;".
    mime_types += "x-scheme-handler/" + scheme + ";";
  }
  // %u stays outside the quoted argument so that the desktop replaces it with one link, which
  // gives the two-item command line accept() expects.
  return fmt::format(
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name={}\n"
      "Exec={} %u\n"
      "Terminal=false\n"
      "NoDisplay=true\n"
      "MimeType={}\n",
      registration.name, *exec, mime_types);
}

std::expected<void, std::string> register_schemes(const SchemeRegistration& registration) {
  auto entry = desktop_entry(registration);
  if (!entry) return std::unexpected(entry.error());
  std::error_code error;
  std::filesystem::create_directories(registration.applications_dir, error);
  if (error) {
    return std::unexpected(
        fmt::format("create {}: {}", registration.applications_dir.string(), error.message()));
  }
  const auto path = registration.applications_dir / registration.desktop_id;
  if (auto written = base::replace_file(path, *entry, 0644); !written) return written;

  const auto xdg_mime = find_on_path("xdg-mime");
  // Without the tool, the written entry alone counts as success.
  if (!xdg_mime) return {};
  for (const auto& scheme : registration.schemes) {
    auto ran = run_to_completion(
        *xdg_mime, {"default", registration.desktop_id, "x-scheme-handler/" + scheme});
    // Returning here leaves the entry and the defaults already set for earlier schemes in place.
    if (!ran) return std::unexpected(ran.error());
    if (ran->code != 0) {
      return std::unexpected(
          fmt::format("xdg-mime default for {} failed: {}", scheme, ran->standard_error));
    }
  }
  return {};
}

std::optional<std::string> DeepLinks::accept(const std::vector<std::string>& args) {
  // args[0] is the program, so a further argument of any kind means this is not a link launch.
  if (args.size() != 2) return std::nullopt;
  auto url = parse_absolute_url(args[1]);
  // schemes_ is const and needs no lock. A refused link leaves the current one unchanged.
  if (!url || std::ranges::find(schemes_, url->scheme) == schemes_.end()) return std::nullopt;
  std::lock_guard lock(mutex_);
  current_ = url->href;
  return url->href;
}

void DeepLinks::handle_command_line(const AppHandle& app, const std::vector<std::string>& args) {
  // accept() has released the mutex by now, so a listener may call current(). The payload is a
  // one-item array, the same shape get_current answers.
  if (auto link = accept(args)) app.emit(std::string(kNewUrlEvent), json_string_array({*link}));
}

std::optional<std::string> DeepLinks::current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

std::expected<void, std::string> DeepLinks::register_all(const AppHandle& app) const {
  auto applications = data_dir_for("applications");
  if (!applications) return std::unexpected(applications.error());
  auto executable = current_executable();
  if (!executable) return std::unexpected(executable.error());
  const auto& config = app.context().config;
  return register_schemes({*applications, config.identifier + ".url-handler.desktop",
                           config.product_name, *executable, schemes_});
}

std::expected<void, std::string> DeepLinkPlugin::initialize(const AppHandle& app,
                                                            const nlohmann::json& settings) {
  std::vector<std::string> schemes;
  // Every level is tested before it is indexed, because operator[] on const JSON requires the key
  // to exist. A missing level means no schemes, and accept() then refuses every link.
  const auto* list = settings.is_object() && settings.contains("desktop") &&
                             settings["desktop"].is_object() &&
                             settings["desktop"].contains("schemes")
                         ? &settings["desktop"]["schemes"]
                         : nullptr;
  if (list != nullptr) {
    if (!list->is_array()) return std::unexpected("desktop.schemes must be a list");
    for (const auto& scheme : *list) {
      if (!scheme.is_string() || !valid_scheme(scheme.get<std::string>())) {
        return std::unexpected(fmt::format("invalid scheme {}", scheme.dump()));
      }
      schemes.push_back(scheme.get<std::string>());
    }
  }
  auto links = std::make_shared<DeepLinks>(std::move(schemes));
  links->accept(app.args());  // no page listens yet: the pages ask with get_current
  app.manage(links);
  // The handler shares ownership of the links. Reading does not clear the current link, so
  // repeated calls get the same answer, or null before any link.
  app.register_plugin_command(
      "plugin:deep-link|get_current", [links](const AppHandle&, CommandCall call) {
        auto link = links->current();
        call.responder.respond(JsonAnswer{link ? json_string_array({*link}) : "null"});
      });
  return {};
}

}  // namespace velka::framework::plugins
