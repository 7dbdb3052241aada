// A private, headless PulseAudio server for one test program, with the devices of
// tests/support/pulse-test-server.pa. While it runs, PULSE_SERVER names it, so this process and
// the players and recorders it starts talk to it and to nothing else.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace velka::test_support {

class PulseTestServer {
 public:
  // Starts the server and waits until it accepts clients; the error names what failed, with the
  // server's own log when it ended early.
  static std::expected<std::unique_ptr<PulseTestServer>, std::string> start();
  // Stops the server and removes its folder; PULSE_SERVER is unset.
  ~PulseTestServer();
  PulseTestServer(const PulseTestServer&) = delete;
  PulseTestServer& operator=(const PulseTestServer&) = delete;

  // "unix:<socket>", the value of PULSE_SERVER.
  const std::string& address() const { return address_; }

 private:
  PulseTestServer() = default;
  std::filesystem::path folder_;
  std::string address_;
  pid_t pid_ = -1;
};

}  // namespace velka::test_support
