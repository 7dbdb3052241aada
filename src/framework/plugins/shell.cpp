/*
 * Runs configured sidecar programs for pages and for other parts of the application. A page's call
 * is parsed into an Execution, matched against the allow and deny entries of a scope, resolved to
 * a file and run on the blocking pool, and its output is returned as JSON. run_sidecar shares the
 * path lookup and the limits but consults no scope and runs on the caller's thread.
 */
#include "framework/plugins/shell.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/json_text.h"
#include "base/utf8.h"
#include "framework/capability.h"

namespace velka::framework::plugins {

namespace {

using Json = nlohmann::json;

constexpr std::string_view kExecute = "plugin:shell|execute";

// The checked form of a call: the scope rules and the later run both read it, so what was matched
// is what is run.
struct Execution {
  std::string program;
  std::vector<std::string> args;
  bool sidecar = false;
  std::optional<std::filesystem::path> cwd;
};

std::expected<Execution, std::string> execution_from(const InvokeBody& body) {
  const auto* call = std::get_if<Json>(&body);
  if (call == nullptr || !call->is_object() || !call->contains("program") ||
      !(*call)["program"].is_string()) {
    return std::unexpected("invalid args `program` for command `execute`: expected a string");
  }
  Execution execution{(*call)["program"].get<std::string>(), {}, false, std::nullopt};
  // Missing and null `args` both mean an empty list.
  if (call->contains("args") && !(*call)["args"].is_null()) {
    const Json& args = (*call)["args"];
    // One element that is not a string fails the whole call; nothing is converted or skipped.
    if (!args.is_array() || !std::ranges::all_of(args, &Json::is_string)) {
      return std::unexpected("invalid args `args` for command `execute`: expected strings");
    }
    for (const auto& arg : args) execution.args.push_back(arg.get<std::string>());
  }
  if (call->contains("options") && (*call)["options"].is_object()) {
    const Json& options = (*call)["options"];
    execution.sidecar = options.value("sidecar", false);
    if (options.contains("cwd") && options["cwd"].is_string()) {
      execution.cwd = options["cwd"].get<std::string>();
    }
    // An absent, null or empty `env` passes, so a caller that sends {} by default is not refused.
    if (options.contains("env") && !options["env"].is_null() && !options["env"].empty()) {
      return std::unexpected("a sidecar's environment cannot be set");
    }
  }
  return execution;
}

// The scope's entries naming the configured sidecars with any arguments, used when no access
// table grants one.
Scope configured_sidecars(const AppHandle& app) {
  Scope scope;
  for (const auto& name : app.context().config.external_bin) {
    scope.allow.push_back(Json::object({{"name", name}, {"sidecar", true}, {"args", true}}));
  }
  return scope;
}

// A boolean rule of true takes any arguments, false only an empty list. An array must match in
// number, order and text: ["-i", "a"] allows neither ["a", "-i"] nor ["-i"]. Any other kind of
// rule refuses.
bool args_allowed(const Json& rule, const std::vector<std::string>& args) {
  if (rule.is_boolean()) return rule.get<bool>() || args.empty();
  if (!rule.is_array() || rule.size() != args.size()) return false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!rule[i].is_string() || rule[i].get<std::string>() != args[i]) return false;
  }
  return true;
}

bool allowed(const Scope& scope, const Execution& execution) {
  const auto matches = [&execution](const Json& entry) {
    // Absent fields count as an empty name, no sidecar and no arguments, so an entry with just a
    // name matches only a non-sidecar call without arguments.
    return entry.is_object() && entry.value("name", "") == execution.program &&
           entry.value("sidecar", false) == execution.sidecar &&
           args_allowed(entry.value("args", Json(false)), execution.args);
  };
  // One matching deny entry outweighs every allow entry, and an empty allow list refuses all
  // programs.
  return std::ranges::none_of(scope.deny, matches) && std::ranges::any_of(scope.allow, matches);
}

std::string output_json(const ProcessOutput& output) {
  base::JsonWriter writer;
  writer.begin_object().key("code");
  // `code` and `signal` are each written as null when absent, so the answer always has the same
  // four keys.
  output.code ? writer.i64(*output.code) : writer.null();
  writer.key("signal");
  output.signal ? writer.i64(*output.signal) : writer.null();
  // A program may print arbitrary bytes, while JSON text must be valid Unicode, so invalid
  // sequences are repaired first.
  writer.key("stdout").string(base::utf8_lossy(output.standard_output, base::Utf8Repair::kPerByte));
  writer.key("stderr").string(base::utf8_lossy(output.standard_error, base::Utf8Repair::kPerByte));
  return writer.end_object().take();
}

}  // namespace

std::expected<std::filesystem::path, std::string> sidecar_path(const AppHandle& app,
                                                               std::string_view name) {
  const auto& sidecars = app.context().config.external_bin;
  // The name must equal a configured entry exactly, and this is settled before the file system is
  // searched.
  if (std::ranges::find(sidecars, name) == sidecars.end()) {
    return std::unexpected(fmt::format("{} is not a configured sidecar", name));
  }
  if (auto executable = current_executable()) {
    // For the executable /opt/app/velka, "binaries/ffmpeg" gives /opt/app/binaries/ffmpeg.
    auto beside = executable->parent_path() / name;
    std::error_code error;
    // With the error_code overload a failed lookup counts as not found, and the search goes on
    // along PATH.
    if (std::filesystem::exists(beside, error)) return beside;
  }
  // PATH is searched for the last component only, here "ffmpeg" for "binaries/ffmpeg".
  const auto file_name = std::filesystem::path(name).filename().string();
  if (auto on_path = find_on_path(file_name)) return *on_path;
  return std::unexpected(fmt::format("sidecar {} not found", name));
}

// Blocks until the program has ended, so it does not belong on the event loop's thread.
std::expected<ProcessOutput, std::string> run_sidecar(const AppHandle& app, std::string_view name,
                                                      const std::vector<std::string>& args) {
  auto path = sidecar_path(app, name);
  if (!path) return std::unexpected(path.error());
  SpawnOptions options;
  options.limits = kMediaToolLimits;
  return run_to_completion(*path, args, options);
}

std::expected<void, std::string> ShellPlugin::initialize(const AppHandle& app, const Json&) {
  app.register_plugin_command(std::string(kExecute), [](const AppHandle& app, CommandCall call) {
    auto execution = execution_from(call.body);
    if (!execution) return void(call.responder.reject(execution.error()));
    Scope scope = configured_sidecars(app);
    if (const auto& access = app.context().access) {
      auto granted = access->authorize(kExecute, call.window_label);
      if (!granted) return void(call.responder.reject(granted.error()));
      // A grant takes the place of the configured default, so a sidecar the table leaves out is
      // refused even though it is configured.
      scope = std::move(granted->command_scope);
    }
    if (!allowed(scope, *execution)) {
      return void(call.responder.reject("program not allowed on the configured shell scope: " +
                                        execution->program));
    }
    // A permitted program must still be a configured sidecar, so a scope entry alone cannot make
    // another file run.
    auto path = sidecar_path(app, execution->program);
    if (!path) return void(call.responder.reject(path.error()));
    using Ran = std::expected<ProcessOutput, std::string>;
    app.runtime().spawn_blocking<Ran>(
        [path = *path, execution = std::move(*execution)] {
          SpawnOptions options;
          options.cwd = execution.cwd;
          options.limits = kMediaToolLimits;
          return run_to_completion(path, execution.args, options);
        },
        [call](std::expected<Ran, std::string> ran) {
          // The outer failure concerns the pool's job, the inner one the run. A program that ran
          // and returned a nonzero code is no failure here: it is answered with that code.
          if (!ran) return void(call.responder.reject(ran.error()));
          if (!*ran) return void(call.responder.reject(ran->error()));
          call.responder.respond(JsonAnswer{output_json(**ran)});
        });
  });
  return {};
}

}  // namespace velka::framework::plugins
