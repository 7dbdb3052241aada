/*
 * Runs tasks on the worker pool, logs standard exceptions they throw, words the failures of
 * blocking jobs and winds both pools down.
 */
#include "framework/runtime.h"

#include <fmt/format.h>

#include <cstdio>

#include "base/json_text.h"

namespace velka::framework {

Runtime::Runtime(std::size_t workers, std::size_t blocking_threads)
    : workers_(workers), blocking_(blocking_threads) {}

Runtime::~Runtime() { shutdown(); }

void Runtime::spawn(std::function<void()> task) {
  asio::post(workers_, [task = std::move(task)] {
    try {
      task();
    } catch (const std::exception& e) {
      fmt::print(stderr, "[Runtime] task failed: {}\n", e.what());
    }
  });
}

void Runtime::shutdown() {
  // Goes first: a finishing blocking job still posts its continuation to workers_, which must be
  // running to take it.
  blocking_.join();
  workers_.join();
}

std::string Runtime::join_failure(std::uint64_t id, std::string_view what) {
  return fmt::format("task {} panicked with message {}", id, base::json_quote(what));
}

}  // namespace velka::framework
