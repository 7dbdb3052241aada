/*
 * Runs up to two insertion attempts without holding a runtime worker during them, and reports the
 * outcome through a callback. insert_text moves everything into a shared Insertion, which the jobs
 * and continuations keep alive after it has returned. The second attempt is queued only from the
 * first one's continuation, so the two never overlap, and each path through the continuations
 * calls `done` once.
 */
#include "assistant/text_insertion.h"

#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <thread>

#include "activity_store/text.h"
#include "assistant/brimwatch_window.h"

namespace velka::assistant {

namespace {

using Clock = std::chrono::steady_clock;
using Done = std::function<void(std::expected<bool, std::string>)>;

constexpr auto kAfterDismiss = std::chrono::milliseconds(120);
constexpr auto kSecondAttemptWait = std::chrono::milliseconds(140);

long long elapsed_ms(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::string_view bool_text(bool value) { return value ? "true" : "false"; }

// One insertion in progress, shared by its two continuations.
struct Insertion {
  InsertRequest request;
  InsertAttempts attempts;
  Done done;
  Clock::time_point start;
};

void run_second_attempt(const framework::AppHandle& app, std::shared_ptr<Insertion> insertion) {
  auto job = [insertion] {
    return insertion->attempts.second(insertion->request.text, insertion->request.replace_mode);
  };
  app.runtime().spawn_blocking<bool>(job, [insertion](std::expected<bool, std::string> ok) {
    // An error here means that the job did not complete, unlike a completed attempt that answered
    // false.
    if (!ok) return insertion->done(std::move(ok));
    fmt::print(stderr, "[Brimwatch] insert attempt2 {}ms ok={} mode={}\n",
               elapsed_ms(insertion->start), bool_text(*ok), insertion->request.replace_mode);
    insertion->done(*ok);
  });
}

}  // namespace

bool insert_text_attempt1(std::string, std::int32_t) { return false; }

bool insert_text_attempt2(std::string, std::int32_t) {
  std::this_thread::sleep_for(kSecondAttemptWait);
  return false;
}

void insert_text(const framework::AppHandle& app, InsertRequest request, Done done,
                 InsertAttempts attempts) {
  // This answer comes on the caller's own thread, before insert_text returns and before the bar is
  // touched.
  if (activity_store::trim_white_space(request.text).empty()) return done(false);
  // The clock starts before the dismissal wait, so the logged times include it: with a dismissal
  // and the default attempts, the second line shows at least 120 + 140 = 260 ms.
  auto insertion = std::make_shared<Insertion>(
      Insertion{std::move(request), std::move(attempts), std::move(done), Clock::now()});
  if (insertion->request.dismiss) {
    // The bar is reset before the wait, so the 120 ms pass between the reset and the first
    // attempt.
    brimwatch_window_reset(app);
    std::this_thread::sleep_for(kAfterDismiss);
  }
  auto job = [insertion] {
    // The text is passed as a copy, which leaves the request whole for the second attempt.
    return insertion->attempts.first(insertion->request.text, insertion->request.replace_mode);
  };
  app.runtime().spawn_blocking<bool>(job, [app, insertion](std::expected<bool, std::string> ok) {
    // A job that failed to complete ends the insertion; only a completed attempt that answered
    // false leads to the second.
    if (!ok) return insertion->done(std::move(ok));
    fmt::print(stderr, "[Brimwatch] insert attempt1 {}ms ok={} chars={} mode={}\n",
               elapsed_ms(insertion->start), bool_text(*ok), insertion->request.text.size(),
               insertion->request.replace_mode);
    if (*ok) return insertion->done(true);
    run_second_attempt(app, insertion);
  });
}

}  // namespace velka::assistant
