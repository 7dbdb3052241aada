// Asynchronous runtime: a worker pool for command tasks and a separate blocking pool for long work,
// so blocking jobs never occupy the workers.
#pragma once

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <atomic>
#include <cstdint>
#include <exception>
#include <expected>
#include <functional>
#include <string>

namespace velka::framework {

class Runtime {
 public:
  Runtime(std::size_t workers, std::size_t blocking_threads);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Runs `task` on a worker. A task that throws is logged and dropped.
  void spawn(std::function<void()> task);

  // Runs `job` on the blocking pool, then `then` on a worker with the job's value, or with the
  // join failure's description when the job threw.
  template <typename T>
  void spawn_blocking(std::function<T()> job,
                      std::function<void(std::expected<T, std::string>)> then) {
    const std::uint64_t id = next_job_id_.fetch_add(1) + 1;
    asio::post(blocking_, [this, id, job = std::move(job), then = std::move(then)]() mutable {
      std::expected<T, std::string> result = run_guarded(id, job);
      spawn([then = std::move(then), result = std::move(result)]() mutable {
        then(std::move(result));
      });
    });
  }

  // Stops accepting work and joins both pools after the queued work ran.
  void shutdown();

 private:
  template <typename T>
  static std::expected<T, std::string> run_guarded(std::uint64_t id, std::function<T()>& job) {
    try {
      return job();
    } catch (const std::exception& e) {
      return std::unexpected(join_failure(id, e.what()));
    } catch (...) {
      return std::unexpected(join_failure(id, "unknown failure"));
    }
  }
  static std::string join_failure(std::uint64_t id, std::string_view what);

  asio::thread_pool workers_;
  asio::thread_pool blocking_;
  std::atomic<std::uint64_t> next_job_id_{0};
};

}  // namespace velka::framework
