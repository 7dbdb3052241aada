#include "framework/quit_signals.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include "base/thread_name.h"

namespace velka::framework {

namespace {

// Written by a watch that ends; no signal has the number 0.
constexpr unsigned char kStop = 0;

struct SignalPipe {
  int read_fd = -1;
  int write_fd = -1;
};

// The handlers can reach only what is global. The pipe lives as long as the process: a handler
// that began just before a watch ended may still write into it.
std::atomic<int> signal_pipe_write_fd{-1};
std::atomic<bool> watching{false};

static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void write_signal_number(int signal) {
  const int saved_errno = errno;
  const auto byte = static_cast<unsigned char>(signal);
  // Non-blocking: with the pipe full, the signal is one of many still unread.
  (void)!::write(signal_pipe_write_fd.load(), &byte, 1);
  errno = saved_errno;
}

std::expected<SignalPipe, std::string> signal_pipe() {
  static const auto pipe = []() -> std::expected<SignalPipe, std::string> {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
      return std::unexpected(fmt::format("quit signals: pipe: {}", std::strerror(errno)));
    }
    return SignalPipe{fds[0], fds[1]};
  }();
  return pipe;
}

// Reads what the pipe holds, without waiting.
void drain(int fd) {
  unsigned char bytes[64];
  while (::read(fd, bytes, sizeof bytes) > 0) {
  }
}

void restore(const std::array<struct sigaction, kQuitSignals.size()>& previous) {
  for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
    ::sigaction(kQuitSignals[i], &previous[i], nullptr);
  }
}

}  // namespace

std::string quit_signal_name(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return fmt::format("signal {}", signal);
  }
}

bool signal_ignored(int signal) {
  struct sigaction current {};
  return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

std::expected<std::unique_ptr<QuitSignalWatch>, std::string> QuitSignalWatch::start(
    QuitSignalHandler on_signal) {
  const auto pipe = signal_pipe();
  if (!pipe) return std::unexpected(pipe.error());
  if (watching.exchange(true)) return std::unexpected("quit signals: already watched");
  // Bytes that a handler wrote after an earlier watch ended are no signal to this one.
  drain(pipe->read_fd);
  signal_pipe_write_fd.store(pipe->write_fd);

  std::unique_ptr<QuitSignalWatch> watch(new QuitSignalWatch());
  struct sigaction action {};
  action.sa_handler = write_signal_number;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
    ::sigaction(kQuitSignals[i], nullptr, &watch->previous_[i]);
    if (watch->previous_[i].sa_handler != SIG_IGN) ::sigaction(kQuitSignals[i], &action, nullptr);
  }
  watch->thread_ = std::thread(&QuitSignalWatch::watch, watch.get(), std::move(on_signal));
  return watch;
}

QuitSignalWatch::~QuitSignalWatch() {
  const auto pipe = signal_pipe();
  const auto stop = kStop;
  // A full pipe is being emptied by the thread.
  while (::write(pipe->write_fd, &stop, 1) < 0 && (errno == EINTR || errno == EAGAIN)) {
  }
  thread_.join();
  restore(previous_);
  watching.store(false);
}

void QuitSignalWatch::watch(QuitSignalHandler on_signal) {
  base::set_current_thread_name("velka-signals");
  const int fd = signal_pipe()->read_fd;
  for (;;) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, -1) < 0 && errno != EINTR) return;
    unsigned char byte = kStop;
    if (::read(fd, &byte, 1) != 1) continue;
    if (byte == kStop) return;
    if (!on_signal) continue;
    restore(previous_);
    std::exchange(on_signal, nullptr)(byte);
  }
}

}  // namespace velka::framework
