/*
 * Controls recording from the calling threads by sending commands to one detached audio thread and
 * waiting for its replies. Starting, stopping and discarding block until the reply comes, whereas
 * pausing and resuming just change atomics shared with that thread. The manager keeps the take's
 * clock itself: it starts once the audio thread reports success, and stop sends the active time
 * along with its command. One mutex guards the timing and the take path, another the command
 * sender, and neither is held while waiting for a reply.
 */
#include "recording/recording_manager.h"

#include <fmt/format.h>

#include <cstdlib>
#include <system_error>
#include <thread>

#include "base/thread_name.h"

namespace velka::recording {

namespace {

constexpr std::string_view kAlreadyRecording = "Already recording";
constexpr std::string_view kNotRecording = "Not recording";
constexpr std::string_view kThreadNotRunning = "Audio thread not running";
constexpr std::string_view kThreadDidNotRespond = "Audio thread did not respond";

}  // namespace

std::shared_ptr<RecordingManager> RecordingManager::create() {
  return create(default_recording_environment());
}

std::shared_ptr<RecordingManager> RecordingManager::create(RecordingEnvironment environment,
                                                           AudioThreadBody body) {
  auto [sender, receiver] = make_channel<AudioCommand>();
  // The manager must be built before the handles: it copies the clock out of `environment`, which
  // is moved away just below. The flags handed to the thread are the manager's own, so both sides
  // see the same values.
  std::shared_ptr<RecordingManager> manager(
      new RecordingManager(environment.clock, std::move(sender)));
  AudioThreadHandles handles{std::move(receiver), manager->paused_, manager->recording_active_,
                             manager->last_voice_ms_, std::move(environment)};
  try {
    // Lives as long as the process: nothing joins it; it ends when the manager goes.
    std::thread([body = std::move(body), handles = std::move(handles)]() mutable {
      base::set_current_thread_name("velka-audio");
      body(std::move(handles));
    }).detach();
  } catch (const std::system_error& error) {
    // std::thread throws system_error when no thread can be started. The process then ends with
    // status 101, so no manager is returned without its thread.
    fmt::print(stderr, "Failed to spawn audio thread: {}\n", error.what());
    std::exit(101);
  }
  return manager;
}

RecordingManager::RecordingManager(std::shared_ptr<const base::Clock> clock,
                                   Sender<AudioCommand> commands)
    : clock_(std::move(clock)), commands_(std::move(commands)) {}

bool RecordingManager::send(AudioCommand command) {
  // Held for the send alone, so commands from several callers go out one at a time while a caller
  // waiting for its reply blocks nobody.
  std::lock_guard lock(command_mutex_);
  return commands_.send(std::move(command));
}

template <typename T>
std::expected<T, std::string> RecordingManager::await(
    ReplyReceiver<std::expected<T, std::string>>& reply) {
  auto answer = reply.wait();
  // An empty answer means that no reply came and gets its own text; an error sent by the audio
  // thread passes through unchanged.
  if (!answer) return std::unexpected(std::string(kThreadDidNotRespond));
  return std::move(*answer);
}

std::expected<void, std::string> RecordingManager::start(const framework::AppHandle& app,
                                                         std::filesystem::path recordings_dir,
                                                         bool capture_system_audio) {
  // Both lambdas hold their own copy of `app`, because the audio thread may call them long after
  // this method has returned. The tasks are posted to the application's windows.
  return start(
      [app](const std::string& name, const std::string& payload) { app.emit(name, payload); },
      std::move(recordings_dir), capture_system_audio,
      [app](std::function<void()> task) { app.windows().post(std::move(task)); });
}

std::expected<void, std::string> RecordingManager::start(EventEmitter emit,
                                                         std::filesystem::path recordings_dir,
                                                         bool capture_system_audio,
                                                         TaskPoster post) {
  if (recording_active_->load()) return std::unexpected(std::string(kAlreadyRecording));
  auto [reply, answer] = make_reply<StartReply>();
  if (!send(StartCommand{std::move(emit), std::move(post), std::move(reply),
                         std::move(recordings_dir), capture_system_audio})) {
    return std::unexpected(std::string(kThreadNotRunning));
  }
  auto started = await(answer);
  if (!started) return std::unexpected(started.error());
  std::lock_guard lock(timing_mutex_);
  // Set after the audio thread has answered, so the time it takes to start is not counted as
  // recorded. Replacing the whole value also clears the pauses of an earlier take.
  timing_ = RecordingTiming{clock_->monotonic_now(), std::nullopt, {}};
  take_path_ = std::move(*started);
  return {};
}

std::expected<void, std::string> RecordingManager::pause() {
  if (!recording_active_->load()) return std::unexpected(std::string(kNotRecording));
  paused_->exchange(true);
  {
    std::lock_guard lock(timing_mutex_);
    // A second pause keeps the first instant; overwriting it would count the time between the two
    // as active.
    if (!timing_.paused_at) timing_.paused_at = clock_->monotonic_now();
  }
  fmt::print("[Recording] paused\n");
  return {};
}

std::expected<void, std::string> RecordingManager::resume() {
  if (!recording_active_->load()) return std::unexpected(std::string(kNotRecording));
  paused_->store(false);
  // Restarts the silence count, so that the paused stretch is not reported as silence.
  last_voice_ms_->store(base::unix_millis(clock_->wall_now()));
  {
    std::lock_guard lock(timing_mutex_);
    // The exchange empties `paused_at`, so a second resume adds nothing to the total.
    if (const auto paused_at = std::exchange(timing_.paused_at, std::nullopt)) {
      timing_.paused_total += clock_->monotonic_now() - *paused_at;
    }
  }
  fmt::print("[Recording] resumed\n");
  return {};
}

std::expected<RecordingResult, std::string> RecordingManager::stop() {
  if (!recording_active_->load()) return std::unexpected(std::string(kNotRecording));
  double active_secs = 0.0;
  {
    std::lock_guard lock(timing_mutex_);
    const auto now = clock_->monotonic_now();
    auto paused = timing_.paused_total;
    // A take stopped while paused still has an open pause to subtract. Started at 0 s, paused from
    // 10 to 14 s and again from 20 s, then stopped at 25 s, it has 4 + 5 = 9 s of pauses and 16 s
    // active.
    if (const auto paused_at = std::exchange(timing_.paused_at, std::nullopt)) {
      paused += now - *paused_at;
    }
    if (const auto started_at = std::exchange(timing_.started_at, std::nullopt)) {
      const auto active =
          std::max(now - *started_at - paused, std::chrono::steady_clock::duration{0});
      active_secs = std::chrono::duration<double>(active).count();
    }
  }
  // Dropped before the command is sent, so take_path answers nothing from here on, even when the
  // stop fails.
  forget_take_path();
  auto [reply, answer] = make_reply<StopReply>();
  if (!send(StopCommand{active_secs, std::move(reply)})) {
    return std::unexpected(std::string(kThreadNotRunning));
  }
  return await(answer);
}

std::expected<void, std::string> RecordingManager::discard() {
  // With nothing being recorded this succeeds, unlike stop, so a caller may discard without
  // checking first. The timing is left as it is, since the next start replaces it.
  if (!recording_active_->load()) return {};
  forget_take_path();
  auto [reply, answer] = make_reply<DiscardReply>();
  if (!send(DiscardCommand{std::move(reply)})) {
    return std::unexpected(std::string(kThreadNotRunning));
  }
  return await(answer);
}

std::optional<std::filesystem::path> RecordingManager::take_path() const {
  std::lock_guard lock(timing_mutex_);
  return take_path_;
}

void RecordingManager::forget_take_path() {
  std::lock_guard lock(timing_mutex_);
  take_path_.reset();
}

double RecordingManager::silence_seconds() const {
  if (!recording_active_->load() || paused_->load()) return 0.0;
  const std::uint64_t last = last_voice_ms_->load();
  // Zero stands for no voice time noted yet, and would otherwise give a silence as long as the
  // whole Unix time.
  if (last == 0) return 0.0;
  const std::uint64_t now = base::unix_millis(clock_->wall_now());
  // The wall clock can be set back. The values are unsigned, so without this test the subtraction
  // would wrap to a huge number. With last at 1000 and now at 3500 the answer is 2.5.
  if (now == 0 || now <= last) return 0.0;
  return static_cast<double>(now - last) / 1000.0;
}

}  // namespace velka::recording
