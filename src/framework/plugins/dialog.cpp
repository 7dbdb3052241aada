/*
 * Turns the pages' open and save commands into a FileDialogRequest, hands it to the supplied
 * dialog function and converts the result to JSON. Both commands share one handler that differs
 * only in its kind. Malformed options reject the call before a dialog is shown, and picked paths
 * reach the sink before the page is answered.
 */
#include "framework/plugins/dialog.h"

#include <fmt/format.h>

#include "base/json_text.h"

namespace velka::framework::plugins {

namespace {

using Json = nlohmann::json;

// Reads optional options, keeping the first malformed one's name.
class OptionReader {
 public:
  explicit OptionReader(const Json& options) : options_(options) {}

  // A missing or null option quietly gives the fallback. One of the wrong type gives it too but is
  // recorded, so callers must check error() after their last read.
  template <typename T>
  T get(const char* key, T fallback) {
    if (!options_.is_object() || !options_.contains(key) || options_[key].is_null()) {
      return fallback;
    }
    try {
      return options_[key].get<T>();
    } catch (const Json::exception&) {
      if (!error_) error_ = fmt::format("invalid dialog option `{}`", key);
      return fallback;
    }
  }
  const std::optional<std::string>& error() const { return error_; }

 private:
  // Held by reference: the JSON must outlive the reader.
  const Json& options_;
  std::optional<std::string> error_;
};

std::expected<FileDialogRequest, std::string> request_from(const InvokeBody& body,
                                                           DialogKind kind) {
  const auto* args = std::get_if<Json>(&body);
  if (args == nullptr || !(args->is_object() || args->is_null())) {
    return std::unexpected("expected named arguments");
  }
  FileDialogRequest request;
  request.kind = kind;
  if (args->is_null() || !args->contains("options") || (*args)["options"].is_null()) {
    return request;
  }
  const Json& options = (*args)["options"];
  if (!options.is_object()) return std::unexpected("invalid dialog options: expected an object");

  OptionReader reader(options);
  request.title = reader.get<std::string>("title", "");
  // For a save dialog the option is not even read, so a malformed value there is no error.
  request.multiple = kind == DialogKind::kOpen && reader.get("multiple", false);
  request.directory = kind == DialogKind::kOpen && reader.get("directory", false);
  if (auto path = reader.get<std::string>("defaultPath", ""); !path.empty()) {
    request.default_path = path;
  }
  // Read as plain JSON, so any type gets through here. A string or number iterates as a single
  // entry, which is not an object and is refused below.
  for (const auto& filter : reader.get("filters", Json::array())) {
    OptionReader filter_reader(filter);
    request.filters.push_back({filter_reader.get<std::string>("name", ""),
                               filter_reader.get("extensions", std::vector<std::string>{})});
    if (!filter.is_object() || filter_reader.error()) {
      return std::unexpected("invalid dialog option `filters`");
    }
  }
  if (reader.error()) return std::unexpected(*reader.error());
  return request;
}

// A cancelled dialog answers null even when a list was asked for. One pick of /a gives "/a", or
// ["/a"] with as_list.
std::string answer_json(const std::vector<std::filesystem::path>& paths, bool as_list) {
  if (paths.empty()) return "null";
  if (!as_list) return base::json_quote(paths.front().string());
  std::vector<std::string> texts;
  for (const auto& path : paths) texts.push_back(path.string());
  base::JsonWriter writer;
  writer.string_array(texts);
  return writer.take();
}

}  // namespace

// Calls done before returning, on the caller's thread.
FileDialogs displayless_file_dialogs() {
  return [](const AppHandle&, FileDialogRequest, std::function<void(DialogResult)> done) {
    done(std::unexpected(std::string(kNoDisplayError)));
  };
}

std::expected<void, std::string> DialogPlugin::initialize(const AppHandle& app, const Json&) {
  for (const auto& [key, kind] : {std::pair{"plugin:dialog|open", DialogKind::kOpen},
                                  std::pair{"plugin:dialog|save", DialogKind::kSave}}) {
    // The dialog function and sink are copied in, so the handler does not depend on the plug-in
    // object.
    app.register_plugin_command(key, [dialogs = dialogs_, on_picked = on_picked_, kind](
                                         const AppHandle& app, CommandCall call) {
      auto request = request_from(call.body, kind);
      if (!request) return void(call.responder.reject(request.error()));
      // Taken now because the request is moved away in the next statement.
      const bool as_list = request->multiple;
      // Everything is captured by value, since the callback may run on another thread after the
      // handler has returned.
      dialogs(app, std::move(*request), [app, on_picked, kind, as_list, call](DialogResult picked) {
        if (!picked) return void(call.responder.reject(picked.error()));
        for (const auto& path : *picked) on_picked(app, path, kind);
        call.responder.respond(JsonAnswer{answer_json(*picked, as_list)});
      });
    });
  }
  return {};
}

}  // namespace velka::framework::plugins
