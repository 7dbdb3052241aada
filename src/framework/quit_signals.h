// The signals that ask the application to quit (a logout's SIGTERM, Ctrl+C's SIGINT, a closed
// terminal's SIGHUP), and a watch over them for backends without a main loop of their own to
// deliver them: handlers that only write the signal's number into a pipe, and a thread that reads
// it and calls back outside the handler.
#pragma once

#include <array>
#include <csignal>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace velka::framework {

inline constexpr std::array<int, 3> kQuitSignals = {SIGTERM, SIGINT, SIGHUP};

// "SIGTERM", "SIGINT" or "SIGHUP"; "signal N" for any other.
std::string quit_signal_name(int signal);

// Whether the process ignores `signal`, as one started with nohup ignores SIGHUP: such a signal is
// left ignored rather than watched.
bool signal_ignored(int signal);

// Called with the signal's number.
using QuitSignalHandler = std::function<void(int signal)>;

class QuitSignalWatch {
 public:
  // Installs the handlers for the quit signals that are not ignored. `on_signal` runs for the
  // first quit signal only, on the watch's own thread; the handlers found at start are back in
  // place before it runs, so a second signal has its usual effect. One watch at a time: a second
  // fails.
  static std::expected<std::unique_ptr<QuitSignalWatch>, std::string> start(
      QuitSignalHandler on_signal);
  // Puts the handlers found at start back and ends the thread.
  ~QuitSignalWatch();
  QuitSignalWatch(const QuitSignalWatch&) = delete;
  QuitSignalWatch& operator=(const QuitSignalWatch&) = delete;

 private:
  QuitSignalWatch() = default;
  void watch(QuitSignalHandler on_signal);

  std::array<struct sigaction, kQuitSignals.size()> previous_{};
  std::thread thread_;
};

}  // namespace velka::framework
