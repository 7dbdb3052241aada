// A connection to the PulseAudio server whose main loop runs only inside its own calls, on the
// caller's thread: no thread of its own, and nothing of it wakes between calls. For callers that
// ask a few questions now and then (the meeting detector's probe).
#pragma once

#include <pulse/context.h>
#include <pulse/mainloop.h>

#include <chrono>
#include <expected>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace velka::platform::pulse {

class CallerConnection {
 public:
  // Connects as `client_name`; fails with the server's error text, or on timeout.
  static std::expected<std::unique_ptr<CallerConnection>, std::string> open(
      std::string_view client_name,
      std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
  ~CallerConnection();
  CallerConnection(const CallerConnection&) = delete;
  CallerConnection& operator=(const CallerConnection&) = delete;

  pa_context* context() const { return context_; }

  // Runs the main loop until every one of `operations` is done or the context failed; answers
  // the index of the first operation that did not complete (operations.size() when all did).
  // Takes over the operations' references; a null operation counts as not completed.
  std::size_t wait_for_all(std::initializer_list<pa_operation*> operations) const;

  // The text of the context's last error.
  std::string last_error() const;

 private:
  CallerConnection() = default;
  pa_mainloop* mainloop_ = nullptr;
  pa_context* context_ = nullptr;
};

}  // namespace velka::platform::pulse
