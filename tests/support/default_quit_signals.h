// Gives the quit signals their default action for the life of the object, whatever the test
// program was started with (a script's background command starts with SIGINT ignored), so that a
// test can watch and raise them.
#pragma once

#include <array>
#include <csignal>

#include "framework/quit_signals.h"

namespace velka::test_support {

class DefaultQuitSignals {
 public:
  DefaultQuitSignals() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    for (std::size_t i = 0; i < framework::kQuitSignals.size(); ++i) {
      ::sigaction(framework::kQuitSignals[i], &action, &saved_[i]);
    }
  }
  ~DefaultQuitSignals() {
    for (std::size_t i = 0; i < framework::kQuitSignals.size(); ++i) {
      ::sigaction(framework::kQuitSignals[i], &saved_[i], nullptr);
    }
  }
  DefaultQuitSignals(const DefaultQuitSignals&) = delete;
  DefaultQuitSignals& operator=(const DefaultQuitSignals&) = delete;

 private:
  std::array<struct sigaction, framework::kQuitSignals.size()> saved_{};
};

}  // namespace velka::test_support
