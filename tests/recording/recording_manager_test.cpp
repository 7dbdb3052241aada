/*
 * Runs a RecordingManager through its controls with a scripted microphone and a hand-moved clock,
 * then checks the answers, the WAV files and the event count. The fixture shares its input, clock
 * and event log with the manager, so a test scripts the device, starts a take, delivers buffers,
 * moves the clock and stops. Delivering samples and moving the clock are separate acts, and the
 * tests use the gap between them to provoke or avoid a sample-rate correction. The table-driven
 * suites cover control sequences, rate correction and pause timing. Some tests swap the audio
 * thread's body for a small lambda, or set the recording flag by hand, to reach answers that a
 * normal take does not give.
 */
#include "recording/recording_manager.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <functional>
#include <future>

#include "base/manual_clock.h"
#include "platform/fake/fake_audio_input.h"
#include "recording/test_support.h"

namespace velka::recording {
namespace {

using namespace std::chrono_literals;
using base::ManualClock;
using platform::InputConfig;
using platform::SampleFormat;
using platform::fake::FakeAudioInput;
using testing::read_wav;
using testing::TempDir;

// Looks at the top level of the folder without descending. A missing folder makes
// directory_iterator throw, which fails the test.
std::size_t wav_files_in(const std::filesystem::path& dir) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    count += entry.path().extension() == ".wav";
  }
  return count;
}

class ManagerTest : public ::testing::Test {
 protected:
  // The scripted microphone and clock; no system-audio capture.
  RecordingEnvironment environment(WavLimits limits = {}) {
    // Passes the fixture's own input and clock, so a later set_build_error or advance in a test
    // still reaches a manager that was created earlier.
    return RecordingEnvironment{input, clock, limits, {}};
  }

  std::shared_ptr<RecordingManager> make_manager(WavLimits limits = {}) {
    return RecordingManager::create(environment(limits));
  }

  EventEmitter emitter() {
    // Captures the shared_ptr rather than the fixture, so the log lives as long as the last copy
    // of the callback. The lock allows the callback to run on a different thread from event_count.
    return [events = events](const std::string& name, const std::string&) {
      std::lock_guard lock(events->mutex);
      events->names.push_back(name);
    };
  }

  // Successive takes get new emitters over the same log, so the event count runs on from one take
  // to the next.
  std::expected<void, std::string> start(RecordingManager& manager) {
    return manager.start(emitter(), dir.path(), false);
  }

  // Delivers `seconds` of a steady f32 signal in 10 ms buffers at 48 kHz mono.
  void feed(double seconds, float level = 0.0f) {
    // 480 samples are 10 ms at 48 kHz. The clock stays where it is; a test that needs elapsed time
    // advances it separately.
    const std::vector<float> block(480, level);
    // Adding 0.5 rounds to the nearest block, since a product such as 0.29 * 100 comes out just
    // below 29 and the cast would cut it to 28.
    const auto blocks = static_cast<int>(seconds * 100 + 0.5);
    for (int i = 0; i < blocks; ++i) {
      input->deliver(std::span<const float>(block));
    }
  }

  std::size_t event_count() const {
    std::lock_guard lock(events->mutex);
    return events->names.size();
  }

  struct Events {
    mutable std::mutex mutex;
    std::vector<std::string> names;
  };

  // The tests keep their managers in local variables, so a manager is destroyed before these
  // members and the temporary folder.
  std::shared_ptr<FakeAudioInput> input = std::make_shared<FakeAudioInput>();
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<Events> events = std::make_shared<Events>();
  TempDir dir;
};

enum class Op { kStart, kPause, kResume, kStop, kDiscard };

struct Step {
  Op op;
  std::string error;  // empty: the step succeeds
};

// One row: script prepares the microphone and may be null, the steps run in order on one manager,
// and files_left is the number of WAV files after the last step. A row has to end with no take
// active, because the test checks that flag for the whole table.
struct SequenceCase {
  const char* name;
  std::function<void(FakeAudioInput&)> script;
  std::vector<Step> steps;
  std::size_t files_left;
};

// ManagerTest already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
class Sequences : public ManagerTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(Sequences, AnswerTheirTexts) {
  const auto& c = GetParam();
  // Runs before the manager exists, so the first start already meets the scripted device. The
  // check matters because calling an empty std::function throws.
  if (c.script) c.script(*input);
  auto manager = make_manager();
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    const Step& step = c.steps[i];
    // A default-constructed expected<void, ...> holds success, which is what a successful stop
    // leaves in place below.
    std::expected<void, std::string> outcome;
    switch (step.op) {
      case Op::kStart:
        outcome = start(*manager);
        break;
      case Op::kPause:
        outcome = manager->pause();
        break;
      case Op::kResume:
        outcome = manager->resume();
        break;
      case Op::kDiscard:
        outcome = manager->discard();
        break;
      // stop yields a result object where the other controls yield void, so just its error is
      // carried over.
      case Op::kStop: {
        const auto stopped = manager->stop();
        if (!stopped) outcome = std::unexpected(stopped.error());
        break;
      }
    }
    if (step.error.empty()) {
      // The streamed text is evaluated only when the check fails, so error() is not read from an
      // outcome that holds success.
      EXPECT_TRUE(outcome) << c.name << ", step " << i << ": " << outcome.error();
    } else {
      // An unexpected success is turned into the word "success", which keeps error() from being
      // read and makes the mismatch legible.
      EXPECT_EQ(outcome ? std::string("success") : outcome.error(), step.error)
          << c.name << ", step " << i;
    }
  }
  EXPECT_FALSE(manager->recording_active()->load()) << c.name;
  EXPECT_EQ(wav_files_in(dir.path()), c.files_left) << c.name;
}

// The answer of pause, resume and stop when no take is armed. discard is the exception: with
// nothing to discard it succeeds.
const std::string kNotRecording = "Not recording";

// Repeated pauses and resumes succeed, so those controls are idempotent during a take. A start
// refused with "Already recording" leaves the running take intact, and its stop still yields one
// file. The rows whose start fails expect zero files, so a refused device must leave nothing
// behind. No row delivers audio, which means a take without samples still stops successfully and
// keeps its file.
INSTANTIATE_TEST_SUITE_P(
    Table, Sequences,
    ::testing::Values(
        SequenceCase{"idle controls",
                     nullptr,
                     {{Op::kPause, kNotRecording},
                      {Op::kResume, kNotRecording},
                      {Op::kStop, kNotRecording},
                      {Op::kDiscard, ""}},
                     0},
        SequenceCase{"take with pauses",
                     nullptr,
                     {{Op::kStart, ""},
                      {Op::kPause, ""},
                      {Op::kPause, ""},
                      {Op::kResume, ""},
                      {Op::kResume, ""},
                      {Op::kStop, ""},
                      {Op::kStop, kNotRecording}},
                     1},
        SequenceCase{"second start",
                     nullptr,
                     {{Op::kStart, ""}, {Op::kStart, "Already recording"}, {Op::kStop, ""}},
                     1},
        SequenceCase{"discard",
                     nullptr,
                     {{Op::kStart, ""},
                      {Op::kDiscard, ""},
                      {Op::kStop, kNotRecording},
                      {Op::kPause, kNotRecording},
                      {Op::kDiscard, ""}},
                     0},
        SequenceCase{"no microphone",
                     [](FakeAudioInput& in) { in.set_device_present(false); },
                     {{Op::kStart, "No microphone found. Please connect a microphone."},
                      {Op::kStop, kNotRecording}},
                     0},
        SequenceCase{"configuration unreadable",
                     [](FakeAudioInput& in) { in.set_config(std::unexpected("device unplugged")); },
                     {{Op::kStart, "Microphone config error: device unplugged"}},
                     0},
        SequenceCase{"sample rate 0",
                     [](FakeAudioInput& in) {
                       // The device answers with a readable configuration here, so the refusal
                       // comes from the value 0 itself. The duration is samples divided by the
                       // rate, which a rate of 0 would make meaningless.
                       in.set_config(InputConfig{0, 1, SampleFormat::kF32});
                     },
                     {{Op::kStart, "Microphone config error: the default sample rate is 0 Hz"},
                      {Op::kStop, kNotRecording}},
                     0},
        SequenceCase{
            "unsupported format",
            [](FakeAudioInput& in) {
              // The rate and channel count are usable; the sample format alone causes the refusal,
              // and its name appears in the text.
              in.set_config(InputConfig{48000, 2, SampleFormat::kI32});
            },
            {{Op::kStart, "Unsupported audio format (I32). Please try a different microphone."},
             {Op::kStop, kNotRecording}},
            0},
        SequenceCase{"stream cannot be built",
                     [](FakeAudioInput& in) { in.set_build_error("no such device"); },
                     {{Op::kStart, "Failed to open mic stream: no such device"},
                      {Op::kPause, kNotRecording}},
                     0},
        SequenceCase{"stream cannot start",
                     [](FakeAudioInput& in) { in.set_play_error("device busy"); },
                     {{Op::kStart, "Failed to start recording: device busy"}, {Op::kDiscard, ""}},
                     0}),
    [](const auto& info) {
      // Test names may hold letters, digits and underscores, so "idle controls" becomes
      // "idle_controls". Two rows that differ just in space and underscore would collide.
      std::string name = info.param.name;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

TEST_F(ManagerTest, StartIsAcceptedAgainAfterAFailedStart) {
  input->set_build_error("no such device");
  auto manager = make_manager();
  ASSERT_FALSE(start(*manager));
  // Clears the scripted failure. Had the failed start left the manager armed, the next one would
  // answer "Already recording".
  input->set_build_error(std::nullopt);
  ASSERT_TRUE(start(*manager));
  EXPECT_TRUE(manager->recording_active()->load());
  EXPECT_TRUE(manager->stop());
}

TEST_F(ManagerTest, UncreatableFolderIsReported) {
  // A regular file in the parent position makes creating the folder fail even for a privileged
  // user, which permission bits would not. The temporary stream closes at the end of the
  // statement.
  std::ofstream(dir.path() / "plain-file") << "x";
  auto manager = make_manager();
  auto started = manager->start(emitter(), dir.path() / "plain-file" / "recordings", false);
  ASSERT_FALSE(started);
  // Compares the prefix alone, since the rest is the system's own wording.
  EXPECT_TRUE(started.error().starts_with("Failed to create recordings dir: ")) << started.error();
}

TEST_F(ManagerTest, StopAnswersTheTake) {
  input->set_config(InputConfig{48000, 2, SampleFormat::kF32});
  auto manager = make_manager();
  ASSERT_TRUE(start(*manager));
  // 960 floats are 480 stereo frames, or 10 ms. The left channel alternates between 0.25 and -0.25
  // and the right stays 0.
  std::vector<float> stereo(960);
  for (std::size_t i = 0; i < stereo.size(); i += 2) stereo[i] = (i % 4 == 0) ? 0.25f : -0.25f;
  // 150 buffers of 480 frames give 72,000 frames, which is 1.5 s at 48 kHz.
  for (int i = 0; i < 150; ++i) input->deliver(std::span<const float>(stereo));
  // Matches the clock to the audio: 72,000 / 1.5 = 48,000 Hz, so the measured rate agrees with the
  // header.
  clock->advance(1500ms);
  const auto result = manager->stop();
  ASSERT_TRUE(result) << result.error();
  // The number is the wall clock in seconds at the start of the take; the 1.5 s added since then
  // do not change the name.
  EXPECT_EQ(result->file_path, (dir.path() / "velka_recording_1767225600.wav").string());
  EXPECT_EQ(result->sample_rate, 48000u);
  EXPECT_DOUBLE_EQ(result->duration_sec, 1.5);
  // The two channels are folded into one, so the file holds a 44-byte header and 72,000 samples of
  // 2 bytes: 144,044 bytes.
  EXPECT_EQ(result->file_size, 44u + 72000u * 2);
  const auto wav = read_wav(result->file_path);
  EXPECT_EQ(wav.channels, 1);
  EXPECT_EQ(wav.bits, 16);
  EXPECT_EQ(wav.samples.size(), 72000u);
  EXPECT_FALSE(input->stream_playing());
}

TEST_F(ManagerTest, TakePathNamesTheArmedTakeUntilItsStopOrDiscard) {
  auto manager = make_manager();
  EXPECT_EQ(manager->take_path(), std::nullopt);
  input->set_build_error("no such device");
  ASSERT_FALSE(start(*manager));
  // A start that fails must not leave the path of the take it tried to open.
  EXPECT_EQ(manager->take_path(), std::nullopt);
  input->set_build_error(std::nullopt);
  ASSERT_TRUE(start(*manager));
  EXPECT_EQ(manager->take_path(), dir.path() / "velka_recording_1767225600.wav");
  feed(0.1);
  const auto result = manager->stop();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(manager->take_path(), std::nullopt);
  ASSERT_TRUE(start(*manager));
  // The clock has not moved and the first take's file is still on disk, so the second one gets the
  // suffix _2.
  EXPECT_EQ(manager->take_path(), dir.path() / "velka_recording_1767225600_2.wav");
  ASSERT_TRUE(manager->discard());
  EXPECT_EQ(manager->take_path(), std::nullopt);
}

TEST_F(ManagerTest, StopWithoutATakeInTheAudioThreadAnswersNoRecordingFile) {
  auto manager = make_manager();
  // Sets the flag without a start, so stop gets past its "Not recording" answer and asks an audio
  // thread that holds no take.
  manager->recording_active()->store(true);
  const auto result = manager->stop();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "No recording file");
  // The flag has to fall even though stop failed, or later starts would be refused.
  EXPECT_FALSE(manager->recording_active()->load());
}

TEST_F(ManagerTest, PauseDropsBuffersAndThePcmFeed) {
  auto manager = make_manager();
  ASSERT_TRUE(start(*manager));
  feed(0.1, 0.2f);
  EXPECT_EQ(event_count(), 1u);
  ASSERT_TRUE(manager->pause());
  // Ten times the audio that produced the first event, yet the count stays at 1 because paused
  // buffers are dropped.
  feed(1.0, 0.2f);
  EXPECT_EQ(event_count(), 1u);
  ASSERT_TRUE(manager->resume());
  feed(0.1, 0.2f);
  EXPECT_EQ(event_count(), 2u);
  clock->advance(1s);
  const auto result = manager->stop();
  ASSERT_TRUE(result);
  // 4,800 samples before the pause and 4,800 after it; the 48,000 in between are missing from the
  // file.
  EXPECT_EQ(read_wav(result->file_path).samples.size(), 9600u);
}

TEST_F(ManagerTest, DiscardRemovesTheFile) {
  auto manager = make_manager();
  ASSERT_TRUE(start(*manager));
  feed(0.5);
  // Shows that the file exists while the take runs, so the zero after discard comes from a
  // removal.
  ASSERT_EQ(wav_files_in(dir.path()), 1u);
  ASSERT_TRUE(manager->discard());
  EXPECT_EQ(wav_files_in(dir.path()), 0u);
  EXPECT_FALSE(input->stream_playing());
}

TEST_F(ManagerTest, DiscardOfAFileAlreadyGoneSucceeds) {
  auto manager = make_manager();
  ASSERT_TRUE(start(*manager));
  // Takes the file away behind the manager's back. discard must treat the missing file as done and
  // still log the removal.
  std::filesystem::remove(dir.path() / "velka_recording_1767225600.wav");
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(manager->discard());
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[Recording] discarded — removed "), std::string::npos) << out;
}

// One take: samples are delivered at device_rate while the clock moves by active, and samples /
// active is the measured rate. samples has to be a multiple of 480, because the test delivers
// whole blocks and a remainder would be cut off.
struct RateCase {
  const char* name;
  std::uint32_t device_rate;
  std::uint64_t samples;
  std::chrono::milliseconds active;
  std::uint32_t expected_rate;
};

class RateCorrection : public ManagerTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(RateCorrection, RewritesTheHeaderOnlyBeyondFivePercent) {
  const auto& c = GetParam();
  input->set_config(InputConfig{c.device_rate, 1, SampleFormat::kI16});
  auto manager = make_manager();
  ASSERT_TRUE(start(*manager));
  const std::vector<std::int16_t> block(480, 0);
  for (std::uint64_t i = 0; i < c.samples / 480; ++i) {
    input->deliver(std::span<const std::int16_t>(block));
  }
  clock->advance(c.active);
  const auto result = manager->stop();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->sample_rate, c.expected_rate);
  // The duration follows the final header rate and not the clock: 455,520 samples at 44,100 Hz
  // last about 10.33 s, although 10 s were measured.
  EXPECT_DOUBLE_EQ(result->duration_sec,
                   static_cast<double>(c.samples) / static_cast<double>(c.expected_rate));
  const auto wav = read_wav(result->file_path);
  EXPECT_EQ(wav.sample_rate, c.expected_rate);
  // Mono 16-bit audio takes 2 bytes per sample, so the byte rate has to be rewritten together with
  // the sample rate. The data size below stays as it was.
  EXPECT_EQ(wav.byte_rate, 2 * c.expected_rate);
  EXPECT_EQ(wav.data_size, 2 * c.samples);
}

// 456,480 / 10 = 45,648 Hz is 4.9 % below 48,000 and is kept. 455,520 / 10 = 45,552 Hz is 5.1 %
// below and goes to 44,100, the nearer standard rate. 2,880,000 / 60 = 48,000 Hz is 8.8 % above
// 44,100 and is rewritten. The last row measures half the header rate, but one second is too short
// to judge by.
INSTANTIATE_TEST_SUITE_P(
    Table, RateCorrection,
    ::testing::Values(RateCase{"slow_by_4_9_percent_kept", 48000, 456'480, 10s, 48000},
                      RateCase{"slow_by_5_1_percent_rewritten", 48000, 455'520, 10s, 44100},
                      RateCase{"header_44100_measured_48000", 44100, 2'880'000, 60s, 48000},
                      RateCase{"one_second_never_corrected", 48000, 24'000, 1s, 48000}),
    [](const auto& info) { return std::string(info.param.name); });

struct TimingCase {
  const char* name;
  // Seconds on the monotonic clock at which each control runs, in order.
  std::vector<std::pair<Op, int>> controls;
  // The time from start to stop less the pauses, as the stop command hands it to the audio thread.
  double expected_active_secs;
};

class Timing : public ManagerTest, public ::testing::WithParamInterface<TimingCase> {};

// An audio thread that arms and answers without a microphone and reports each stop's active time.
RecordingManager::AudioThreadBody scripted_thread(std::shared_ptr<std::promise<double>> stop_time,
                                                  int failing_start = 0) {
  // failing_start counts from 1, so the default 0 refuses none. The promise is shared between this
  // thread and the test, and takes one value: a second stop on the same body would throw.
  return [stop_time, failing_start](AudioThreadHandles handles) {
    int starts = 0;
    // Answers start and stop. Another command is dropped without a reply, so the timing rows
    // contain no discard. Pause and resume succeed with this body, so they do not wait for an
    // answer from it.
    while (auto command = handles.commands.receive()) {
      if (auto* start = std::get_if<StartCommand>(&*command)) {
        if (++starts == failing_start) {
          start->reply.send(std::unexpected("refused"));
          continue;
        }
        // Raised before the reply, so the flag is already visible when start returns and the next
        // control checks it.
        handles.recording_active->store(true);
        start->reply.send({});
      } else if (auto* stop = std::get_if<StopCommand>(&*command)) {
        handles.recording_active->store(false);
        // Set before the reply, so the time is available once stop returns.
        stop_time->set_value(stop->active_secs);
        stop->reply.send(recording::RecordingResult{});
      }
    }
  };
}

TEST_P(Timing, ActiveSecondsLeaveOutPauses) {
  auto stop_time = std::make_shared<std::promise<double>>();
  auto manager = RecordingManager::create(environment(), scripted_thread(stop_time));
  int now = 0;
  for (const auto& [op, at] : GetParam().controls) {
    // The table holds absolute seconds and the clock takes steps: pause at 10 and stop at 25 means
    // advancing by 10 and then 15. The times in a row must not decrease.
    clock->advance(std::chrono::seconds(at - now));
    now = at;
    switch (op) {
      case Op::kStart:
        ASSERT_TRUE(start(*manager));
        break;
      case Op::kPause:
        ASSERT_TRUE(manager->pause());
        break;
      case Op::kResume:
        ASSERT_TRUE(manager->resume());
        break;
      case Op::kStop:
        ASSERT_TRUE(manager->stop());
        break;
      case Op::kDiscard:
        ASSERT_TRUE(manager->discard());
        break;
    }
  }
  // Blocks until a stop has delivered its time, so a row without a stop would hang here.
  EXPECT_DOUBLE_EQ(stop_time->get_future().get(), GetParam().expected_active_secs);
}

// In the long row the active spans are 0 to 5, 8 to 10 and 15 to 20, together 12 s. The pause at
// 12 falls inside the one begun at 10 and must not restart it, which would give 14. A stop at 25
// during a pause begun at 10 counts 10 s. These names go to the test runner unchanged, so they use
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, Timing,
    ::testing::Values(TimingCase{"no_pause", {{Op::kStart, 0}, {Op::kStop, 7}}, 7.0},
                      TimingCase{"stop_during_a_pause",
                                 {{Op::kStart, 0}, {Op::kPause, 10}, {Op::kStop, 25}},
                                 10.0},
                      TimingCase{"second_pause_keeps_the_first_start",
                                 {{Op::kStart, 0},
                                  {Op::kPause, 5},
                                  {Op::kResume, 8},
                                  {Op::kPause, 10},
                                  {Op::kPause, 12},
                                  {Op::kResume, 15},
                                  {Op::kStop, 20}},
                                 12.0},
                      TimingCase{"resume_without_pause_adds_nothing",
                                 {{Op::kStart, 0}, {Op::kResume, 5}, {Op::kStop, 10}},
                                 10.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManagerTest, FailedStartLeavesTheTimingAlone) {
  auto stop_time = std::make_shared<std::promise<double>>();
  // The 2 makes the thread refuse the second start.
  auto manager = RecordingManager::create(environment(), scripted_thread(stop_time, 2));
  ASSERT_TRUE(start(*manager));
  clock->advance(5s);
  // Two starts overlapping: the second passes the armed check and the audio thread refuses it.
  manager->recording_active()->store(false);
  const auto refused = start(*manager);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "refused");
  // Restores the state of the first take, so stop passes its armed check.
  manager->recording_active()->store(true);
  clock->advance(5s);
  ASSERT_TRUE(manager->stop());
  // Measured from the first start: 5 s before the refusal and 5 s after. Had the refused start
  // reset the timing, this would be 5.
  EXPECT_DOUBLE_EQ(stop_time->get_future().get(), 10.0);
}

TEST_F(ManagerTest, AudioThreadGoneAnswersNotRunning) {
  auto ended = std::make_shared<std::promise<void>>();
  auto manager = RecordingManager::create(environment(), [ended](AudioThreadHandles handles) {
    { auto gone = std::move(handles.commands); }
    ended->set_value();
  });
  // Waits until the receiving end is destroyed. Without this, start could send its command while
  // the receiver still existed and get a different answer.
  ended->get_future().wait();
  EXPECT_EQ(start(*manager).error(), "Audio thread not running");
  // start failed, so the flag is down; raising it lets stop and discard get as far as the dead
  // thread.
  manager->recording_active()->store(true);
  EXPECT_EQ(manager->stop().error(), "Audio thread not running");
  EXPECT_EQ(manager->discard().error(), "Audio thread not running");
}

TEST_F(ManagerTest, AudioThreadDroppingTheReplyAnswersDidNotRespond) {
  auto manager = RecordingManager::create(environment(), [](AudioThreadHandles handles) {
    // Receives a command and lets it go out of scope, which destroys its reply sender unused. The
    // channel still works, and that sets this answer apart from "Audio thread not running".
    while (auto command = handles.commands.receive()) {
    }
  });
  EXPECT_EQ(start(*manager).error(), "Audio thread did not respond");
  manager->recording_active()->store(true);
  EXPECT_EQ(manager->stop().error(), "Audio thread did not respond");
  EXPECT_EQ(manager->discard().error(), "Audio thread did not respond");
}

TEST_F(ManagerTest, SilenceSeconds) {
  auto manager = make_manager();
  EXPECT_EQ(manager->silence_seconds(), 0.0);
  ASSERT_TRUE(start(*manager));
  EXPECT_EQ(manager->silence_seconds(), 0.0);
  clock->advance(3s);
  feed(0.01, 0.001f);  // below the gate: still silence
  // No voice has been heard yet, so the silence runs from the start of the take.
  EXPECT_DOUBLE_EQ(manager->silence_seconds(), 3.0);
  feed(0.01, 0.3f);
  EXPECT_EQ(manager->silence_seconds(), 0.0);
  clock->advance(2500ms);
  EXPECT_DOUBLE_EQ(manager->silence_seconds(), 2.5);
  ASSERT_TRUE(manager->pause());
  EXPECT_EQ(manager->silence_seconds(), 0.0);
  clock->advance(10s);
  ASSERT_TRUE(manager->resume());
  // Resuming begins a new count. Neither the 2.5 s before the pause nor the 10 s within it are
  // carried over, so one second later the answer is 1.
  EXPECT_EQ(manager->silence_seconds(), 0.0);
  clock->advance(1s);
  EXPECT_DOUBLE_EQ(manager->silence_seconds(), 1.0);
  // The wall clock set back behind the last voice.
  clock->set_wall(std::chrono::seconds(1'700'000'000));
  // The elapsed time would be negative here and is reported as 0.
  EXPECT_EQ(manager->silence_seconds(), 0.0);
  ASSERT_TRUE(manager->stop());
  EXPECT_EQ(manager->silence_seconds(), 0.0);
}

TEST_F(ManagerTest, SilenceSecondsIsZeroWhenArmedBeforeTheEpoch) {
  // A wall time before 1970 cannot be counted in unsigned seconds. The file name below uses 0 in
  // its place.
  clock->set_wall(-5s);
  auto manager = make_manager();
  ASSERT_TRUE(start(*manager));
  clock->set_wall(std::chrono::seconds(1'767'225'600));
  // After the clock is corrected, the gap since 0 would read as 1,767,225,600 s of silence; the
  // answer has to be 0.
  EXPECT_EQ(manager->silence_seconds(), 0.0);
  EXPECT_TRUE(manager->stop());
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "velka_recording_0.wav"));
}

// Two takes armed within the same second keep two files.
TEST_F(ManagerTest, TakesInTheSameSecondDoNotOverwriteEachOther) {
  auto manager = make_manager();
  ASSERT_TRUE(start(*manager));
  feed(0.5, 0.1f);
  const auto first = manager->stop();
  ASSERT_TRUE(first);
  ASSERT_TRUE(start(*manager));
  feed(0.2, 0.1f);
  const auto second = manager->stop();
  ASSERT_TRUE(second);
  EXPECT_EQ(first->file_path, (dir.path() / "velka_recording_1767225600.wav").string());
  EXPECT_EQ(second->file_path, (dir.path() / "velka_recording_1767225600_2.wav").string());
  // The takes differ in length, 0.5 s and 0.2 s, so a swapped or overwritten file shows up in the
  // sample counts.
  EXPECT_EQ(read_wav(first->file_path).samples.size(), 24000u);
  EXPECT_EQ(read_wav(second->file_path).samples.size(), 9600u);
}

// A write that fails is not counted, and stop reports the failure instead of a result.
TEST_F(ManagerTest, FailedWriteMakesStopFail) {
  auto manager = make_manager();
  ASSERT_TRUE(start(*manager));
  // The default action of SIGXFSZ ends the process. Ignored, a write past the limit fails with
  // "File too large" and the recorder can report it.
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  // Lowers the soft limit and keeps the hard one, so the process may raise it again afterwards.
  rlimit small = saved;
  // Leaves room for the 44-byte header and 10,000 bytes of data, which is 5,000 samples.
  small.rlim_cur = 44 + 10'000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  ::testing::internal::CaptureStderr();
  feed(3.0, 0.1f);  // 288000 bytes: the first header refresh fails past the limit
  const auto result = manager->stop();
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The limit covers the whole process, so it is restored before the assertions, one of which
  // could leave the test early.
  setrlimit(RLIMIT_FSIZE, &saved);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Failed to save recording: File too large");
  EXPECT_NE(err.find("[Recording] WAV write failed: File too large"), std::string::npos) << err;
  EXPECT_FALSE(manager->recording_active()->load());
  // What reached the disk stays a playable file with a header that matches it.
  const auto wav = read_wav(dir.path() / "velka_recording_1767225600.wav");
  EXPECT_EQ(wav.data_size, 10'000u);
  EXPECT_EQ(wav.file_bytes, 10'044u);
}

TEST_F(ManagerTest, TakeAtTheSizeLimitIsFinalisedAndSaysSo) {
  // 9,600 bytes are 4,800 samples, or 0.1 s, so the second half of the 0.2 s fed below does not
  // fit. The logged text names 4 GiB whatever limit is set.
  auto manager = make_manager(WavLimits{.max_data_bytes = 9600});
  ASSERT_TRUE(start(*manager));
  ::testing::internal::CaptureStderr();
  feed(0.2, 0.1f);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[Recording] WAV file reached its 4 GiB size limit"), std::string::npos)
      << err;
  const auto path = dir.path() / "velka_recording_1767225600.wav";
  EXPECT_EQ(read_wav(path).data_size, 9600u);  // already finalised on disk
  // 4,800 samples over 10 s measure as 480 Hz, far beyond the five percent that would otherwise
  // rewrite the header.
  clock->advance(10s);
  const auto result = manager->stop();
  ASSERT_TRUE(result) << result.error();
  // Ten seconds of active time for 0.1 s of samples: the rate is not "corrected".
  EXPECT_EQ(result->sample_rate, 48000u);
  EXPECT_DOUBLE_EQ(result->duration_sec, 0.1);
  EXPECT_EQ(result->file_size, 9644u);
}

TEST_F(ManagerTest, FileOnDiskIsAPlayableWavDuringTheTake) {
  auto manager = make_manager();
  ASSERT_TRUE(start(*manager));
  feed(2.5, 0.1f);
  const auto wav = read_wav(dir.path() / "velka_recording_1767225600.wav");
  // 120,000 samples were fed, but the header on disk covers 96,000 of them: it trails the audio
  // until its next refresh.
  EXPECT_EQ(wav.data_size, 2u * 96000u);
  // The RIFF size leaves out the first 8 bytes of the file, hence 36 and not 44 on top of the
  // data.
  EXPECT_EQ(wav.riff_size, 36u + 2u * 96000u);
  EXPECT_EQ(wav.samples.size(), 96000u);
  EXPECT_TRUE(manager->discard());
}

}  // namespace
}  // namespace velka::recording
