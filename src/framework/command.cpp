#include "framework/command.h"

#include "base/json_text.h"

namespace velka::framework {

ErrorAnswer error_answer(std::string_view message) {
  return ErrorAnswer{base::json_quote(message)};
}

Responder::Responder(Sink sink) : shared_(std::make_shared<Shared>()) {
  shared_->sink = std::move(sink);
}

bool Responder::respond(CommandResponse response) const {
  if (shared_->answered.exchange(true)) return false;
  shared_->sink(std::move(response));
  return true;
}

bool Responder::answered() const { return shared_->answered.load(); }

}  // namespace velka::framework
