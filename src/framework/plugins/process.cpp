/*
 * Registers the commands that end the process or replace it with a new run of its executable. Both
 * call the optional hook first; exit then answers and stops the event loop, while restart answers
 * only if the replacement failed.
 */
#include "framework/plugins/process.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "framework/plugins/spawn.h"

namespace velka::framework::plugins {

std::expected<void, std::string> ProcessPlugin::initialize(const AppHandle& app,
                                                           const nlohmann::json&) {
  // Resolved before any command is registered, so a failure here fails the plug-in's start.
  auto executable = current_executable();
  if (!executable) return std::unexpected(executable.error());

  app.register_plugin_command(
      "plugin:process|exit", [before_exit = before_exit_](const AppHandle& app, CommandCall call) {
        const auto* args = std::get_if<nlohmann::json>(&call.body);
        int code = 0;
        if (args != nullptr && args->is_object() && args->contains("code")) {
          const auto& value = (*args)["code"];
          // Compared as 64 bits before narrowing to int, so 3000000000 is rejected, not wrapped.
          if (!value.is_number_integer() || value.get<std::int64_t>() < INT32_MIN ||
              value.get<std::int64_t>() > INT32_MAX) {
            return void(call.responder.reject("invalid args `code` for command `exit`"));
          }
          code = value.get<int>();
        }
        if (before_exit) before_exit(app);
        call.responder.respond(JsonAnswer{"null"});
        app.exit(code);
      });

  app.register_plugin_command(
      "plugin:process|restart", [before_exit = before_exit_, path = executable->string()](
                                    const AppHandle& app, CommandCall call) {
        if (before_exit) before_exit(app);
        // execv discards the process image along with unflushed stdio buffers.
        std::fflush(stdout);
        std::fflush(stderr);
        // The new run gets only its path as argv[0], not the earlier arguments.
        char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
        ::execv(path.c_str(), argv);
        // Reached only when execv failed, since on success it does not return.
        call.responder.reject("restart " + path + ": " + std::strerror(errno));
      });
  return {};
}

}  // namespace velka::framework::plugins
