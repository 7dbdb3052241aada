// One command call from a page and the single answer it gets.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velka::framework {

class AppHandle;

using Bytes = std::vector<std::uint8_t>;

// The body of a call: a JSON value (normally an object of named arguments) or raw bytes.
using InvokeBody = std::variant<nlohmann::json, Bytes>;

struct JsonAnswer {
  std::string text;  // JSON text
};
struct BytesAnswer {
  Bytes bytes;
};
struct ErrorAnswer {
  std::string json;  // a JSON value, for every command of ours a string
};
using CommandResponse = std::variant<JsonAnswer, BytesAnswer, ErrorAnswer>;

// Frees a call's body. nlohmann's own destruction of a value first moves the elements of every
// nested array onto a stack that grows as it goes: for a large byte list, as much memory again as
// the list holds. Clearing the top level's arrays and objects first frees each element in place.
void release_body(InvokeBody& body);

// A rejection carrying `message` as a JSON string.
ErrorAnswer error_answer(std::string_view message);

// The name a command's errors give it: a plug-in's without its "plugin:name|".
std::string_view short_command_name(std::string_view command);

// "invalid args `{key}` for command `{short name}`: {reason}".
std::string invalid_args_error(std::string_view command, std::string_view key,
                               std::string_view reason);

// Answers a call exactly once; later answers are ignored. Copies share the one answer.
class Responder {
 public:
  using Sink = std::function<void(CommandResponse)>;
  explicit Responder(Sink sink);

  // True when this answer was delivered, false when the call had been answered already.
  bool respond(CommandResponse response) const;
  bool reject(std::string_view message) const { return respond(error_answer(message)); }
  bool answered() const;

 private:
  struct Shared {
    Sink sink;
    std::atomic<bool> answered{false};
  };
  std::shared_ptr<Shared> shared_;
};

struct CommandCall {
  std::string name;
  InvokeBody body;
  std::string window_label;  // label of the calling web view's window
  Responder responder;
};

}  // namespace velka::framework
