/*
 * Runs QuitSignalWatch against the process's real signal handling. The watch tests hold a
 * DefaultQuitSignals, take a snapshot of the handlers, start a watch and compare later snapshots
 * with the first. One test raises each quit signal for real and gets the outcome through a
 * promise, because the callback runs on a thread other than the test's.
 */
#include "framework/quit_signals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "support/default_quit_signals.h"

namespace velka::framework {
namespace {

using namespace std::chrono_literals;
using test_support::DefaultQuitSignals;

using Handlers = std::array<void (*)(int), kQuitSignals.size()>;

// The handlers in place for kQuitSignals now.
Handlers quit_signal_handlers() {
  Handlers handlers{};
  for (std::size_t i = 0; i < kQuitSignals.size(); ++i) {
    // With a null new action, sigaction only reads the current one, so taking a snapshot changes
    // nothing.
    struct sigaction action {};
    ::sigaction(kQuitSignals[i], nullptr, &action);
    handlers[i] = action.sa_handler;
  }
  return handlers;
}

struct Delivery {
  int signal = 0;
  std::thread::id thread;
  // Taken inside the callback, to show what a second signal would meet at that moment.
  Handlers handlers_then{};
};

class QuitSignalWatchTest : public ::testing::TestWithParam<int> {};

TEST_P(QuitSignalWatchTest, TheFirstSignalCallsBackOffTheHandlerWithTheUsualHandlersBack) {
  const DefaultQuitSignals defaults;
  const Handlers before = quit_signal_handlers();
  std::promise<Delivery> delivered;
  auto delivery = delivered.get_future();
  int calls = 0;
  auto watch = QuitSignalWatch::start([&](int signal) {
    // A promise accepts one value and throws on a second, so further calls are only counted.
    if (++calls == 1) {
      delivered.set_value(Delivery{signal, std::this_thread::get_id(), quit_signal_handlers()});
    }
  });
  // Stops here on failure: raising the signal below with no handler in place could end the whole
  // test process.
  ASSERT_TRUE(watch) << watch.error();
  for (const auto handler : quit_signal_handlers()) {
    EXPECT_TRUE(handler != SIG_DFL && handler != SIG_IGN);
  }

  ASSERT_EQ(::raise(GetParam()), 0);
  ASSERT_EQ(delivery.wait_for(30s), std::future_status::ready) << "no call back";
  const Delivery seen = delivery.get();
  EXPECT_EQ(seen.signal, GetParam());
  EXPECT_NE(seen.thread, std::this_thread::get_id());
  // The old handlers are back while the callback is still running, not just after the watch is
  // reset.
  EXPECT_EQ(seen.handlers_then, before);
  watch->reset();
  EXPECT_EQ(calls, 1);
}

// Drops the "SIG" prefix for the test's name: "SIGTERM" becomes "TERM".
INSTANTIATE_TEST_SUITE_P(EachQuitSignal, QuitSignalWatchTest, ::testing::ValuesIn(kQuitSignals),
                         [](const auto& info) { return quit_signal_name(info.param).substr(3); });

TEST(QuitSignalWatch, LeavesAnIgnoredSignalIgnoredAndHoldsOneWatchAtATime) {
  const DefaultQuitSignals defaults;
  // An ignored SIGHUP (a program started with nohup) stays ignored.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGHUP, &ignore, nullptr);
  // Taken after SIGHUP is set to ignored, so the comparison at the end expects SIG_IGN for it.
  const Handlers before = quit_signal_handlers();
  {
    auto first = QuitSignalWatch::start([](int) {});
    ASSERT_TRUE(first) << first.error();
    EXPECT_TRUE(signal_ignored(SIGHUP));
    EXPECT_FALSE(signal_ignored(SIGTERM));
    const auto second = QuitSignalWatch::start([](int) {});
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error(), "quit signals: already watched");
  }
  EXPECT_EQ(quit_signal_handlers(), before);
  // The first watch ended with its scope, so a new one may start.
  EXPECT_TRUE(QuitSignalWatch::start([](int) {}));
}

TEST(QuitSignalName, NamesTheQuitSignals) {
  EXPECT_EQ(quit_signal_name(SIGTERM), "SIGTERM");
  EXPECT_EQ(quit_signal_name(SIGINT), "SIGINT");
  EXPECT_EQ(quit_signal_name(SIGHUP), "SIGHUP");
  // A signal outside the list is named by its number; SIGUSR1 is 10 on Linux for x86 and Arm.
  EXPECT_EQ(quit_signal_name(SIGUSR1), "signal 10");
}

}  // namespace
}  // namespace velka::framework
