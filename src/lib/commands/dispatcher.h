// The application's command handler: one table of named commands.
#pragma once

#include <optional>
#include <string_view>

#include "lib/commands/reply.h"

namespace velka::lib::commands {

enum class Kind { kSync, kAsync };

struct CommandSpec {
  std::string_view name;
  Kind kind;
  Command run;
};

// The command named exactly `name`, if any.
const CommandSpec* find_command(std::string_view name);
std::span<const CommandSpec> command_table();

// Synchronous commands answer before it returns; asynchronous ones are moved into a task.
// False for a name that is not one of ours (the call is then left unanswered).
bool invoke_handler(const framework::AppHandle& app, framework::CommandCall call);

}  // namespace velka::lib::commands
