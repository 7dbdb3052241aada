/*
 * Runs the polling loop on a detached thread and turns changes in the probe's answer into log
 * lines and application events. Each tick takes the recording flag, the time and a probe, folds
 * them into state_ through settle_tick, and lets announce_transition decide whether there is
 * something to announce. start() has to run before the first tick, because tracing stays off until
 * it has read the environment.
 */
#include "meeting_detector/meeting_detector.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "base/thread_name.h"
#include "meeting_detector/log_lines.h"
#include "platform/linux/proc_processes.h"
#include "platform/linux/x11_windows.h"
#include "platform/pulse/pulse_capture_sessions.h"

namespace velka::meeting_detector {

namespace {

// "velka-meeting-detector" in the logs; Linux keeps 15 bytes of a thread's name.
constexpr std::string_view kThreadName = "velka-meetdet";

// `lower` must already be lower case, since only `text` is folded. Just A to Z change, whatever
// the locale: 'T' is 84 - 65 + 97 = 116, which is 't'.
bool equals_ignoring_ascii_case(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char folded = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    if (folded != lower[i]) return false;
  }
  return true;
}

}  // namespace

void write_stdout_line(const std::string& line) {
  fmt::print(stdout, "{}\n", line);
  // Output to a pipe or file is normally block-buffered; without the flush a line could stay
  // unseen through many polls.
  std::fflush(stdout);
}

bool detector_trace_enabled(const char* value) {
  // getenv gives null for an unset variable, and a string_view must not be built from null.
  if (value == nullptr) return false;
  const std::string_view text(value);
  return text == "1" || equals_ignoring_ascii_case(text, "true");
}

MeetingDetector::MeetingDetector(framework::AppHandle app,
                                 std::shared_ptr<std::atomic<bool>> recording_active,
                                 MicProbeSource probe, const base::Clock& clock,
                                 LineWriter write_line)
    : app_(std::move(app)),
      recording_active_(std::move(recording_active)),
      probe_(std::move(probe)),
      clock_(clock),
      write_line_(std::move(write_line)) {}

void MeetingDetector::start() {
  write_line_(start_line(probe_(false)));
  trace_ = detector_trace_enabled(std::getenv(std::string(kTraceVariable).c_str()));
}

void MeetingDetector::tick() {
  // Read once, so that the probe, the settling, the trace and the announcement of one tick agree
  // even if the flag changes meanwhile.
  const bool recording = recording_active_->load();
  const MonotonicTime now = clock_.monotonic_now();
  const MicProbe probe = probe_(recording);
  const SettledTick settled = settle_tick(state_, recording, now, probe);
  // A tick that reports primed_now writes no trace and announces nothing, but still updates
  // was_recording and sleeps.
  if (!settled.primed_now) {
    if (trace_) write_line_(trace_line(state_, settled, probe, recording));
    if (auto transition = announce_transition(state_, settled.in_meeting, recording, probe)) {
      announce(*transition, probe);
    }
  }
  // Stored only after settle_tick and announce_transition have run, so that they find the previous
  // tick's flag in state_ beside the current one.
  state_.was_recording = recording;
  poll_interval_ = next_poll_interval(poll_interval_, sound_server_failed(probe));
  clock_.sleep_for(poll_interval_);
}

// The log line is written before the event is emitted. The else branch takes whatever is not a
// start for an end; a third alternative in the variant would make std::get throw there.
void MeetingDetector::announce(const MeetingTransition& transition, const MicProbe& probe) {
  if (const auto* started = std::get_if<MeetingStartedPayload>(&transition)) {
    write_line_(started_line(started->app, probe));
    app_.emit(std::string(kMeetingStartedEvent), to_json(*started));
  } else {
    const auto& ended = std::get<MeetingEndedPayload>(transition);
    write_line_(ended_line(ended.reason, probe));
    app_.emit(std::string(kMeetingEndedEvent), to_json(ended));
  }
}

void meeting_detector_loop(framework::AppHandle app,
                           std::shared_ptr<std::atomic<bool>> recording_active) {
  base::set_current_thread_name(kThreadName);
  platform::pulse::PulseCaptureSessions sessions;
  platform::procfs::ProcProcesses processes;
  platform::x11::X11Windows windows;
  // `sources` holds references to the three objects above and the lambda refers to `sources`, so
  // all four must be declared before the detector and outlive it.
  const ProbeSources sources{sessions, processes, windows};
  MeetingDetector detector(
      std::move(app), std::move(recording_active),
      [&sources](bool recording) { return scan_mic_sessions(sources, recording); },
      *base::real_clock());
  detector.start();
  for (;;) detector.tick();
}

std::expected<void, std::string> spawn_meeting_detector(
    const framework::AppHandle& app, std::shared_ptr<std::atomic<bool>> recording_active) {
  try {
    // The thread gets its own copy of `app` and a share of the flag, so neither depends on the
    // caller's variables. Detaching is needed because destroying a joinable std::thread ends the
    // program.
    std::thread(meeting_detector_loop, app, std::move(recording_active)).detach();
  } catch (const std::system_error& error) {
    return std::unexpected(
        fmt::format("Failed to spawn meeting detector thread: {}", error.what()));
  }
  return {};
}

}  // namespace velka::meeting_detector
