// What a command body answers, and the adapters that hand it to the call's responder.
#pragma once

#include <expected>
#include <string>

#include "base/json_text.h"
#include "framework/app.h"
#include "framework/command.h"

namespace velka::lib::commands {

// Success (JSON text or raw bytes) or the error text that rejects the call.
using Reply = std::expected<framework::CommandResponse, std::string>;

inline Reply json_reply(std::string json_text) {
  return framework::CommandResponse{framework::JsonAnswer{std::move(json_text)}};
}
inline Reply null_reply() { return json_reply("null"); }
inline Reply bool_reply(bool value) { return json_reply(value ? "true" : "false"); }
inline Reply bytes_reply(framework::Bytes bytes) {
  return framework::CommandResponse{framework::BytesAnswer{std::move(bytes)}};
}
inline Reply string_reply(std::string_view text) { return json_reply(base::json_quote(text)); }

inline void answer(const framework::CommandCall& call, Reply reply) {
  if (reply) {
    call.responder.respond(std::move(*reply));
  } else {
    call.responder.reject(reply.error());
  }
}

using Body = Reply (*)(const framework::AppHandle& app, const framework::CommandCall& call);
using Command = void (*)(const framework::AppHandle& app, framework::CommandCall call);

// A command whose body answers once it returns.
template <Body body>
void replying(const framework::AppHandle& app, framework::CommandCall call) {
  answer(call, body(app, call));
  framework::release_body(call.body);
}

}  // namespace velka::lib::commands
