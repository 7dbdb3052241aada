/*
 * Helpers for answering a command call: error texts, release of the request body and the one-time
 * reply. Copies that share a Responder's state also share its flag, so one answer at most reaches
 * the sink.
 */
#include "framework/command.h"

#include <fmt/format.h>

#include "base/json_text.h"

namespace velka::framework {

// Empties the nested containers one by one before the outer value goes, and leaves JSON null
// behind.
void release_body(InvokeBody& body) {
  if (auto* value = std::get_if<nlohmann::json>(&body);
      value != nullptr && value->is_structured()) {
    for (auto& child : *value) {
      if (child.is_array()) child.get_ref<nlohmann::json::array_t&>().clear();
      if (child.is_object()) child.get_ref<nlohmann::json::object_t&>().clear();
    }
  }
  body = nlohmann::json();
}

ErrorAnswer error_answer(std::string_view message) {
  return ErrorAnswer{base::json_quote(message)};
}

std::string_view short_command_name(std::string_view command) {
  // Without a bar, find returns npos and adding 1 wraps to 0, which keeps the whole name.
  return command.substr(command.find('|') + 1);
}

std::string invalid_args_error(std::string_view command, std::string_view key,
                               std::string_view reason) {
  return fmt::format("invalid args `{}` for command `{}`: {}", key, short_command_name(command),
                     reason);
}

Responder::Responder(Sink sink) : shared_(std::make_shared<Shared>()) {
  shared_->sink = std::move(sink);
}

bool Responder::respond(CommandResponse response) const {
  // The flag is swapped before the sink runs, so of two racing threads only one gets through.
  if (shared_->answered.exchange(true)) return false;
  shared_->sink(std::move(response));
  return true;
}

bool Responder::answered() const { return shared_->answered.load(); }

}  // namespace velka::framework
