/*
 * Checks how Runtime passes work between threads: spawn_blocking runs a job, then hands its value
 * or its failure to a continuation as a std::expected. The tests collect outcomes through
 * promises, which also make the test thread wait for the continuation.
 */
#include "framework/runtime.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

namespace velka::framework {
namespace {

TEST(Runtime, BlockingJobValueReachesTheContinuationOnAWorker) {
  Runtime runtime(1, 1);
  std::promise<std::pair<int, std::thread::id>> result;
  // Needs no lock: the job writes it before its continuation runs, and the future's get() puts
  // both ahead of the read below.
  std::thread::id job_thread;
  runtime.spawn_blocking<int>(
      [&] {
        job_thread = std::this_thread::get_id();
        return 42;
      },
      [&](std::expected<int, std::string> value) {
        // A failed job shows up as -1, which the check for 42 catches.
        result.set_value({value.value_or(-1), std::this_thread::get_id()});
      });
  auto [value, continuation_thread] = result.get_future().get();
  EXPECT_EQ(value, 42);
  EXPECT_NE(continuation_thread, job_thread);
}

TEST(Runtime, AThrowingJobBecomesAJoinFailure) {
  Runtime runtime(1, 1);
  std::promise<std::expected<int, std::string>> result;
  runtime.spawn_blocking<int>(
      []() -> int { throw std::runtime_error("probe exploded"); },
      [&](std::expected<int, std::string> value) { result.set_value(std::move(value)); });
  auto value = result.get_future().get();
  ASSERT_FALSE(value);
  EXPECT_NE(value.error().find("panicked with message \"probe exploded\""), std::string::npos);
}

TEST(Runtime, BlockingJobsDoNotOccupyTheWorkers) {
  Runtime runtime(1, 2);
  std::promise<void> release;
  // Shared so that the job can hold a copy; a plain std::future can only be moved.
  auto released = release.get_future().share();
  runtime.spawn_blocking<int>(
      [released] {
        released.wait();
        return 0;
      },
      [](std::expected<int, std::string>) {});
  // The single worker stays free while the blocking job waits.
  std::promise<void> ran;
  runtime.spawn([&] { ran.set_value(); });
  EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // Released only now, so the spawned task had to run while the blocking job was still waiting.
  release.set_value();
}

}  // namespace
}  // namespace velka::framework
