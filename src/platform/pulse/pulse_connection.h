// A connection to the PulseAudio server (PipeWire's PulseAudio server too) on a threaded main
// loop of its own. Every libpulse call on context() or its streams must hold lock().
#pragma once

#include <pulse/context.h>
#include <pulse/thread-mainloop.h>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace velka::platform::pulse {

/** Whether the context has failed or ended: no request on it can be answered any more. */
bool context_failed(pa_context* context);

/** The server's text for the context's last error, or "no context". */
std::string context_error(pa_context* context);

/** Waits for `context` to connect, calling `wait_once` for each next event of its main loop: fails
 *  with the server's error text, with a timeout once `timed_out` is set, or with what `wait_once`
 *  answers when the loop itself failed. */
std::expected<void, std::string> await_context_ready(
    pa_context* context, const bool& timed_out,
    const std::function<std::expected<void, std::string>()>& wait_once);

class Connection {
 public:
  // Connects as `client_name`; fails with the server's error text, or on timeout.
  static std::expected<std::unique_ptr<Connection>, std::string> open(
      std::string_view client_name,
      std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));
  // The connection that this process's capture streams share, so that one thread serves them
  // all: opened on first use and again once it failed, closed when its last user lets it go.
  static std::expected<std::shared_ptr<Connection>, std::string> shared_for_capture();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  pa_threaded_mainloop* mainloop() const { return mainloop_; }
  pa_context* context() const { return context_; }

  // Holds the main loop's lock for its lifetime.
  class Lock {
   public:
    explicit Lock(const Connection& connection) : mainloop_(connection.mainloop_) {
      pa_threaded_mainloop_lock(mainloop_);
    }
    ~Lock() { pa_threaded_mainloop_unlock(mainloop_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    pa_threaded_mainloop* mainloop_;
  };

  // With Lock held: waits until `operation` is done (its callback must call signal() with
  // mainloop()); false when the context failed meanwhile. Takes over the operation's reference.
  bool wait_for(pa_operation* operation) const;
  // Wakes a waiter of wait_for() or of the connection; called from libpulse callbacks.
  static void signal(pa_threaded_mainloop* mainloop) { pa_threaded_mainloop_signal(mainloop, 0); }

  // The text of the context's last error.
  std::string last_error() const;

  // With Lock held: calls `listener` on the connection's thread, with the lock held, whenever the
  // server's own facts change (its default sink and source among them), until
  // remove_server_listener() with the answered id. The first listener subscribes to those changes.
  std::uint64_t add_server_listener(std::function<void()> listener);
  void remove_server_listener(std::uint64_t id);

 private:
  Connection() = default;
  static void on_subscription(pa_context* context, pa_subscription_event_type_t event,
                              std::uint32_t index, void* userdata);

  pa_threaded_mainloop* mainloop_ = nullptr;
  pa_context* context_ = nullptr;
  std::map<std::uint64_t, std::function<void()>> server_listeners_;  // guarded by the lock
  std::uint64_t next_listener_ = 0;
  bool subscribed_ = false;
};

}  // namespace velka::platform::pulse
