/*
 * Runs microphone takes from a command channel, one command at a time on one thread. Starting
 * creates the WAV file, arms the shared state and opens the input stream, whose callback then
 * works beside this thread through that state; stopping disarms, finalizes the file and may
 * correct its rate, while discarding deletes it. System audio starts on a detached thread that
 * publishes its tap into a slot shared with the take. The take number ties these together: it
 * changes on arming and on disarming, so work left over from an earlier take can tell that it is
 * stale.
 */
#include "recording/audio_thread.h"

#include <fmt/format.h>

#include <cmath>
#include <optional>
#include <system_error>
#include <thread>

#include "base/log_text.h"
#include "base/thread_name.h"
#include "base/utf8.h"
#include "platform/pulse/pulse_audio_input.h"
#include "recording/capture_callback.h"
#include "recording/shared_recording.h"
#include "recording/system_audio_feed.h"
#include "recording/take_file.h"
#include "recording/take_rate.h"

namespace velka::recording {

namespace {

using platform::SampleFormat;

// Merges several lambdas into one overload set for std::visit, which picks the one matching the
// variant's current type.
template <typename... F>
struct Overloaded : F... {
  using F::operator()...;
};

// The flag alone is not enough: after a stop and a new start it is true again, but the number has
// moved on by two.
bool take_is_current(const std::atomic<bool>& recording_active, const SharedRecording& shared,
                     std::uint64_t take) {
  return recording_active.load() && shared.recording_id.load() == take;
}

void sysaudio_start_thread_main(std::shared_ptr<std::atomic<bool>> recording_active,
                                std::shared_ptr<SharedRecording> shared,
                                std::shared_ptr<SystemAudioSlot> slot, std::uint64_t take,
                                system_audio::TapEnvironment environment) {
  auto tap = system_audio::SystemAudioTap::create(std::move(environment));
  if (!tap) {
    fmt::print(stderr, "[Recording] system-audio unavailable — mic only\n");
    return;
  }
  if (auto started = tap->start(); !started) {
    fmt::print(stderr, "[Recording] system-audio unavailable: {}\n", started.error());
    return;
  }
  // Starting the tap can outlast the take. Checking here tears a stale tap down without taking the
  // slot's lock.
  if (!take_is_current(*recording_active, *shared, take)) {
    tap.reset();
    fmt::print("[Recording] system-audio start superseded — tap torn down\n");
    return;
  }
  auto published = slot->lock();
  if (!published) return;
  // Checked again under the slot's lock, because the take may have ended since the first check.
  // stop() and discard() change the number before they shut the slot down, so a tap is not
  // published for a take already disarmed.
  if (take_is_current(*recording_active, *shared, take)) {
    fmt::print("[Recording] system-audio capture started\n");
    **published = std::move(tap);
  } else {
    tap.reset();
    fmt::print("[Recording] system-audio start superseded at publish — tap torn down\n");
  }
}

class AudioThread {
 public:
  explicit AudioThread(AudioThreadHandles handles)
      : handles_(std::move(handles)), shared_(std::make_shared<SharedRecording>()) {}

  void run() {
    // Ends when receive() yields nothing. Each reply is sent after its work is done, so whoever
    // gets it sees the finished state.
    while (auto command = handles_.commands.receive()) {
      std::visit(Overloaded{
                     [&](StartCommand& start) { start.reply.send(this->start(start)); },
                     [&](StopCommand& stop) { stop.reply.send(this->stop(stop.active_secs)); },
                     [&](DiscardCommand& discard) {
                       this->discard();
                       discard.reply.send({});
                     },
                 },
                 *command);
    }
    fmt::print("[Audio thread] exiting\n");
  }

 private:
  const base::Clock& clock() const { return *handles_.environment.clock; }

  StartReply start(StartCommand& command) {
    auto device = handles_.environment.audio_input->default_input_device();
    if (!device) return std::unexpected("No microphone found. Please connect a microphone.");
    const auto config = device->default_config();
    if (!config) return std::unexpected(fmt::format("Microphone config error: {}", config.error()));
    // Refused before the directory, the file or the shared state is touched, so there is nothing
    // to undo.
    if (config->sample_rate == 0) {
      return std::unexpected("Microphone config error: the default sample rate is 0 Hz");
    }
    take_rate_ = config->sample_rate;

    std::error_code error;
    std::filesystem::create_directories(command.recordings_dir, error);
    if (error) {
      return std::unexpected(fmt::format("Failed to create recordings dir: {}", error.message()));
    }
    // finish_take() keeps the path when finalizing fails. Forgetting it before creating the new
    // file means that, if creation fails too, a later discard() cannot delete that earlier
    // recording.
    take_path_.reset();
    auto file =
        create_take_file(command.recordings_dir, base::unix_seconds(clock().wall_now()), take_rate_,
                         handles_.environment.wav_limits, handles_.environment.clock);
    if (!file) return std::unexpected(fmt::format("Failed to create WAV file: {}", file.error()));
    take_path_ = file->path;

    // Arming comes before the tap thread and the callback state because both are given the take's
    // number. From here on a failed start must go through discard(), which disarms, drops the
    // writer and removes the file.
    const std::uint64_t take = arm(std::move(file->writer));

    std::optional<SystemAudioFeed> far_feed;
    if (command.capture_system_audio) {
      auto slot = std::make_shared<SystemAudioSlot>();
      far_feed.emplace(slot, take_rate_);
      // The same slot is held by the far feed, by the starting thread and here, where stop() and
      // discard() find it to shut it down.
      take_slot_ = slot;
      start_system_audio(std::move(slot), take);
    }

    auto state = std::make_shared<CaptureCallbackState>(CaptureSetup{
        .pcm = PcmTap(std::move(command.emit), handles_.paused, handles_.recording_active,
                      take_rate_, std::move(command.post)),
        .far_feed = std::move(far_feed),
        .shared = shared_,
        .paused = handles_.paused,
        .last_voice_ms = handles_.last_voice_ms,
        .stream_recording_id = take,
        .channels = config->channels,
        .sample_rate = take_rate_,
        .clock = handles_.environment.clock,
    });

    const SampleFormat format = config->format;
    // These are the three formats the visitor below has a handler for.
    if (format != SampleFormat::kF32 && format != SampleFormat::kI16 &&
        format != SampleFormat::kU16) {
      discard();
      return std::unexpected(
          fmt::format("Unsupported audio format ({}). Please try a different microphone.",
                      platform::sample_format_name(format)));
    }
    auto stream = device->build_stream(
        *config,
        [state](const platform::InputSamples& samples) {
          std::visit(Overloaded{
                         [&](std::span<const float> s) { state->on_f32(s); },
                         [&](std::span<const std::int16_t> s) { state->on_i16(s); },
                         [&](std::span<const std::uint16_t> s) { state->on_u16(s); },
                     },
                     samples);
        },
        on_input_error);
    if (!stream) {
      discard();
      return std::unexpected(fmt::format("Failed to open mic stream: {}", stream.error()));
    }
    if (auto played = (*stream)->play(); !played) {
      // The stream is not in take_stream_ yet, so disarm() would not end it; it is destroyed here,
      // before discard() drops the writer.
      stream->reset();
      discard();
      return std::unexpected(fmt::format("Failed to start recording: {}", played.error()));
    }
    take_stream_ = std::move(*stream);
    fmt::print("[Recording] started — {}Hz, {}ch ({}), {}\n", take_rate_, config->channels,
               platform::sample_format_name(format), base::escape_controls(take_path_->string()));
    return *take_path_;
  }

  // Puts `writer` in place and marks the take armed; answers the take's number.
  std::uint64_t arm(std::unique_ptr<WavWriter> writer) {
    // The writer goes in before the active flags are raised, so a callback that sees an armed take
    // finds the writer already there.
    if (auto slot = shared_->writer.lock()) **slot = std::move(writer);
    shared_->active.store(true);
    shared_->samples_written.store(0);
    // fetch_add answers the old value, so adding one gives the new number: from 6 the take is 7.
    const std::uint64_t take = shared_->recording_id.fetch_add(1) + 1;
    handles_.recording_active->store(true);
    handles_.paused->store(false);
    handles_.last_voice_ms->store(base::unix_millis(clock().wall_now()));
    shared_->mic_report->reset();
    shared_->far_report->reset();
    return take;
  }

  // Ends the current take's callbacks: no sample is written after this returns.
  void disarm() {
    // Take 7 becomes 8 here and the next arm() makes it 9, so a tap thread still starting for 7
    // stays stale even once recording_active is true again.
    shared_->recording_id.fetch_add(1);
    shared_->active.store(false);
    handles_.recording_active->store(false);
    handles_.paused->store(false);
    // Null when a start failed before its stream was kept, or when no take is running; disarming
    // is then only a change of state.
    if (take_stream_) {
      (void)take_stream_->pause();
      take_stream_.reset();
    }
  }

  // Starts "velka-sysstart", which publishes the take's tap into `slot` once its capture runs.
  void start_system_audio(std::shared_ptr<SystemAudioSlot> slot, std::uint64_t take) {
    try {
      // Detached so that start() can reply without waiting for the tap. The thread gets its own
      // shared pointers and its own copy of the environment, and uses nothing of this object,
      // which it may outlive.
      std::thread([recording_active = handles_.recording_active, shared = shared_,
                   slot = std::move(slot), take,
                   environment = handles_.environment.system_audio]() mutable {
        base::set_current_thread_name("velka-sysstart");
        sysaudio_start_thread_main(std::move(recording_active), std::move(shared), std::move(slot),
                                   take, std::move(environment));
      }).detach();
    } catch (const std::system_error&) {
      // The take goes on with the microphone alone.
    }
  }

  StopReply stop(double active_secs) {
    // finish_take() can return early with an error; shutting the slot down out here covers those
    // paths too.
    StopReply reply = finish_take(active_secs);
    shutdown_slot(take_slot_);
    return reply;
  }

  StopReply finish_take(double active_secs) {
    disarm();
    std::unique_ptr<WavWriter> writer;
    // Moved out of the slot, so the lock is not held while the file is finalized.
    if (auto slot = shared_->writer.lock()) writer = std::move(**slot);
    bool size_limited = false;
    if (writer) {
      // Must be read before the writer is released below; it decides whether the measured rate can
      // be used.
      size_limited = writer->full();
      if (auto finalized = writer->finalize(); !finalized) {
        return std::unexpected(fmt::format("Failed to save recording: {}", finalized.error()));
      }
      // Released before the header is rewritten and the file size is read.
      writer.reset();
    }
    if (!take_path_) return std::unexpected("No recording file");
    const std::filesystem::path path = *take_path_;

    const std::uint32_t header = take_rate_;
    // Read after disarm(), when the count no longer grows.
    const std::uint64_t samples = shared_->samples_written.load();
    std::uint32_t rate = header;
    // A take cut at the size limit went on after its last sample: its active time says nothing
    // about the rate.
    if (const auto snapped = corrected_rate(header, samples, active_secs);
        snapped && !size_limited) {
      const double measured = static_cast<double>(samples) / active_secs;
      fmt::print(
          "[Recording] measured rate {:.0f}Hz (samples={}, active={:.1f}s) != header {}Hz — "
          "rewriting WAV header to {}Hz\n",
          measured, samples, active_secs, header, *snapped);
      // The new rate is reported only if the header really changed; after a failed rewrite the
      // result keeps the rate the file still carries.
      if (auto rewritten = rewrite_wav_rate(path, *snapped); rewritten) {
        rate = *snapped;
      } else {
        fmt::print(stderr, "[Recording] WAV header rewrite failed: {}\n", rewritten.error());
      }
    }
    // With 441000 samples and a 48000 Hz header this would give 9.2 s; if the rate was corrected
    // to 44100 it gives 10.0 s.
    const double duration = rate == 0 ? 0.0 : static_cast<double>(samples) / rate;
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    // A size that cannot be read is reported as 0 and does not fail the stop.
    const std::uint64_t file_size = error ? 0 : size;
    fmt::print("[Recording] stopped — {:.1f}s, {} bytes (WAV), {}Hz\n", duration, file_size, rate);
    log_level_report();
    take_path_.reset();
    return RecordingResult{base::path_text(path), duration, file_size, rate};
  }

  void log_level_report() const {
    // Converts a gain factor to decibels: 2.0 gives +6.0 dB and 7.2 gives +17.1 dB. The floor
    // keeps log10 away from zero and limits the result to -120 dB.
    const auto db = [](float peak) { return 20.0 * std::log10(std::max(peak, 0.000001f)); };
    const LevelReport& mic = *shared_->mic_report;
    const LevelReport& far = *shared_->far_report;
    fmt::print(
        "[Recording] level guard — mic gain {:.2f}× (peak {:.2f}× / +{:.1f} dB), far-end gain "
        "{:.2f}× (peak {:.2f}× / +{:.1f} dB)\n",
        mic.gain(), mic.max_gain(), db(mic.max_gain()), far.gain(), far.max_gain(),
        db(far.max_gain()));
    if (mic.max_gain() >= 7.2f) {
      fmt::print(stderr,
                 "[Recording] level guard hit its ceiling on the mic path — the microphone signal "
                 "was very faint for part of this take. Check System Settings → Sound → Input "
                 "volume.\n");
    }
  }

  // Serves both the command and a start() that failed after arming. Callbacks end first, then the
  // writer goes, then its file. Without a take there is no path, so no file is touched, and
  // clearing the path makes a second call harmless to files.
  void discard() {
    disarm();
    if (auto slot = shared_->writer.lock()) (*slot)->reset();
    if (take_path_) {
      std::error_code ignored;
      std::filesystem::remove(*take_path_, ignored);
      fmt::print("[Recording] discarded — removed {}\n",
                 base::escape_controls(take_path_->string()));
      take_path_.reset();
    }
    shutdown_slot(take_slot_);
  }

  AudioThreadHandles handles_;
  // Also held by the callback state and the tap thread, and reused from take to take, which is why
  // arm() resets its counters and reports.
  std::shared_ptr<SharedRecording> shared_;
  std::optional<std::filesystem::path> take_path_;
  // Set only once the stream is playing; disarm() clears it.
  std::unique_ptr<platform::InputStream> take_stream_;
  std::shared_ptr<SystemAudioSlot> take_slot_;
  // A starting value only; start() replaces it with the device's rate before it creates a file.
  std::uint32_t take_rate_ = 48000;
};

}  // namespace

RecordingEnvironment default_recording_environment() {
  return RecordingEnvironment{platform::pulse::make_audio_input(),
                              base::real_clock(),
                              {},
                              system_audio::default_tap_environment()};
}

// Blocks the calling thread until the command channel yields no more commands.
void audio_thread_main(AudioThreadHandles handles) { AudioThread(std::move(handles)).run(); }

}  // namespace velka::recording
