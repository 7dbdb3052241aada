/*
 * Runs the application's loop on its own thread and lets another thread use it synchronously. The
 * constructor returns once the loop has run the task posted ahead of it, invoke() turns a callback
 * answer into a blocking call, and stop() and wait_for_exit() join the thread before reading the
 * exit code.
 */
#include "framework/headless/runner.h"

#include <future>

namespace velka::framework::headless {

std::string answer_line(const CommandResponse& response) {
  if (const auto* json = std::get_if<JsonAnswer>(&response)) return "ok " + json->text;
  if (const auto* bytes = std::get_if<BytesAnswer>(&response)) {
    return "ok bytes " + std::to_string(bytes->bytes.size());
  }
  const auto& error = std::get<ErrorAnswer>(response).json;
  // With exceptions off, text that is not JSON gives a discarded value and is printed raw; the
  // JSON string "no" prints as: err no.
  const auto parsed = nlohmann::json::parse(error, nullptr, false);
  return "err " + (parsed.is_string() ? parsed.get<std::string>() : error);
}

Runner::Runner(App app, HeadlessBackend& backend) : app_(std::move(app)), backend_(backend) {
  std::promise<void> started;
  auto ready = started.get_future();
  loop_ = std::thread([this, &started] {
    backend_.post([&started] { started.set_value(); });
    exit_code_ = app_.run();
  });
  ready.wait();
}

Runner::~Runner() { stop(); }

CommandResponse Runner::invoke(const std::string& label, const std::string& name, InvokeBody body) {
  auto answer = std::make_shared<std::promise<CommandResponse>>();
  auto future = answer->get_future();
  backend_.call_from_page(label, name, std::move(body), Responder([answer](CommandResponse r) {
                            answer->set_value(std::move(r));
                          }));
  return future.get();
}

int Runner::wait_for_exit() {
  // Joining first makes the loop thread's write to exit_code_ visible here; a later call finds
  // nothing to join and returns the same code.
  if (loop_.joinable()) loop_.join();
  return exit_code_;
}

int Runner::stop(int code) {
  if (loop_.joinable()) {
    backend_.exit(code);
    loop_.join();
  }
  return exit_code_;
}

}  // namespace velka::framework::headless
