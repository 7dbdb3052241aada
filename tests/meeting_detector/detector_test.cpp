/*
 * Drives the meeting detector one poll at a time, with scripted probe answers, a clock that
 * doesn't wait and a headless backend that records the events sent. Each test calls start(), then
 * tick() with the next answer and recording flag, and compares the delivered events, log lines or
 * sleeps. The rules under test are that two equal polls in a row settle a state, that the first
 * settled state only primes the detector, and that stopping a recording suspends counting for
 * eight seconds.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/headless/headless_backend.h"
#include "meeting_detector/meeting_detector.h"

namespace velka::meeting_detector {
namespace {

using namespace std::chrono_literals;

// Sleeping moves the time forward at once and notes the duration, so holds of several seconds pass
// without real waiting. The members are mutable because the overridden methods are const.
class FakeClock final : public base::Clock {
 public:
  MonotonicTime monotonic_now() const override { return now_; }
  std::chrono::system_clock::time_point wall_now() const override { return {}; }
  void sleep_for(std::chrono::nanoseconds duration) const override {
    sleeps.push_back(duration);
    now_ += duration;
  }
  mutable std::vector<std::chrono::steady_clock::duration> sleeps;

 private:
  mutable MonotonicTime now_ = MonotonicTime{} + 1000h;
};

MicProbe meeting(std::optional<std::string> app = "Zoom") {
  MicProbe probe;
  probe.in_call = true;
  probe.app = std::move(app);
  probe.owner = "zoom";
  probe.reason = "audio-session";
  probe.clients = "zoom(meeting,in)";
  return probe;
}

MicProbe quiet() {
  MicProbe probe;
  probe.reason = "none";
  return probe;
}

const MicProbe kMeeting = meeting();
const MicProbe kQuiet = quiet();
// Expected events in the form events() builds: name, a space, then the JSON payload.
const std::string kStarted = R"(velka:meeting:started {"app":"Zoom","source":"mic"})";
const std::string kMicReleased = R"(velka:meeting:ended {"reason":"mic-released"})";
const std::string kMeetingEnded = R"(velka:meeting:ended {"reason":"meeting-ended"})";

class Detector : public ::testing::Test {
 protected:
  Detector() {
    // A trace variable set in the caller's environment, or left by a test that stopped early,
    // would add lines to lines_ and shift the indexes the tests use.
    unsetenv(std::string(kTraceVariable).c_str());
    auto backend = std::make_unique<framework::headless::HeadlessBackend>();
    // The pointer is taken before the backend moves into the app, which then owns it; backend_ is
    // valid as long as app_ is.
    backend_ = backend.get();
    framework::Builder builder;
    builder.runtime_size({1, 1});
    auto app = builder.build(framework::Context{}, std::move(backend));
    EXPECT_TRUE(app);
    app_.emplace(std::move(*app));
    detector_.emplace(
        app_->handle(), recording_,
        [this](bool recording) {
          probed_with_.push_back(recording);
          return next_;
        },
        clock_, [this](const std::string& line) { lines_.push_back(line); });
  }

  // The detector probes once in start(), so the answer has to be in place before the call.
  void start(const MicProbe& initial = quiet()) {
    next_ = initial;
    detector_->start();
  }

  // One poll answering `answer` while `recording` is the recording flag.
  void tick(const MicProbe& answer, bool recording = false) {
    recording_->store(recording);
    next_ = answer;
    detector_->tick();
  }

  std::vector<std::string> events() const {
    std::vector<std::string> out;
    for (const auto& event : backend_->delivered_events()) {
      // Meeting events are sent without a target, not to one particular receiver.
      EXPECT_FALSE(event.target.has_value());
      out.push_back(event.name + " " + event.payload_json);
    }
    return out;
  }

  using Events = std::vector<std::string>;

  framework::headless::HeadlessBackend* backend_ = nullptr;
  std::optional<framework::App> app_;
  FakeClock clock_;
  std::shared_ptr<std::atomic<bool>> recording_ = std::make_shared<std::atomic<bool>>(false);
  MicProbe next_;
  std::vector<bool> probed_with_;
  std::vector<std::string> lines_;
  // Declared last and so destroyed first, while the clock, flag and vectors used by it and its
  // callbacks still exist.
  std::optional<MeetingDetector> detector_;
};

TEST_F(Detector, TwoEqualPollsSettleAChangeAndOnlyChangesAreAnnounced) {
  start();
  tick(kQuiet);
  tick(kQuiet);  // settles "no meeting": primes, announces nothing
  EXPECT_TRUE(detector_->state().primed);
  tick(kMeeting);
  EXPECT_EQ(events(), Events{});
  tick(kMeeting);
  EXPECT_EQ(events(), Events{kStarted});
  tick(kMeeting);
  tick(kQuiet);
  EXPECT_EQ(events(), Events{kStarted});
  tick(kQuiet);
  EXPECT_EQ(events(), (Events{kStarted, kMicReleased}));
  // The line describes the quiet probe that confirmed the end, so owner and clients are None
  // rather than those of the meeting that ended.
  EXPECT_EQ(lines_.back(),
            "[MeetingDetector] meeting ended \u2014 reason=mic-released, owner=None, "
            "probe_reason=none, clients=None");
  // Index 0 is the line written by start(); priming added none.
  EXPECT_EQ(lines_[1],
            "[MeetingDetector] meeting started \u2014 app=Some(\"Zoom\"), owner=Some(\"zoom\"), "
            "reason=audio-session, clients=Some(\"zoom(meeting,in)\")");
}

TEST_F(Detector, AMeetingRunningAtStartIsNotAnnouncedButItsEndIs) {
  start(kMeeting);
  EXPECT_EQ(lines_.at(0),
            "[MeetingDetector] starting (poll 2s, initial in_call=true app=Some(\"Zoom\") "
            "owner=Some(\"zoom\") reason=audio-session clients=Some(\"zoom(meeting,in)\"))");
  // The first two polls prime the detector with a meeting already running, and the others change
  // nothing. prev is then true, which is why two quiet polls announce an end.
  for (int i = 0; i < 4; ++i) tick(kMeeting);
  EXPECT_EQ(events(), Events{});
  EXPECT_TRUE(detector_->state().prev);
  tick(kQuiet);
  tick(kQuiet);
  EXPECT_EQ(events(), Events{kMicReleased});
}

// Had the first probe primed the detector, the two quiet polls would have announced an end.
TEST_F(Detector, TheStartProbeIsNotCounted) {
  start(kMeeting);
  tick(kQuiet);
  tick(kQuiet);
  EXPECT_TRUE(detector_->state().primed);
  EXPECT_FALSE(detector_->state().prev);
  EXPECT_EQ(events(), Events{});
}

TEST_F(Detector, ASinglePollWithADifferentAnswerIsAFlicker) {
  start();
  // No two meeting answers are adjacent here, and a quiet one in between resets the count; without
  // that reset the second meeting answer would announce a start.
  for (const MicProbe* answer :
       {&kQuiet, &kQuiet, &kMeeting, &kQuiet, &kQuiet, &kMeeting, &kQuiet}) {
    tick(*answer);
  }
  EXPECT_EQ(events(), Events{});
  tick(kMeeting);
  tick(kMeeting);
  for (const MicProbe* answer : {&kQuiet, &kMeeting, &kMeeting, &kQuiet, &kMeeting}) tick(*answer);
  EXPECT_EQ(events(), Events{kStarted});
}

TEST_F(Detector, TheStartedEventCarriesTheConfirmingProbesApp) {
  start();
  tick(kQuiet);
  tick(kQuiet);
  tick(meeting("Zoom"));
  // Polls count as equal when they agree on being in a call, even if the app differs. This second
  // poll confirms, so its app goes into the event.
  tick(meeting("Microsoft Teams"));
  tick(meeting(std::nullopt));
  tick(kQuiet);
  tick(kQuiet);
  tick(meeting(std::nullopt));
  tick(meeting(std::nullopt));
  EXPECT_EQ(events(),
            (Events{R"(velka:meeting:started {"app":"Microsoft Teams","source":"mic"})",
                    kMicReleased, R"(velka:meeting:started {"app":null,"source":"mic"})"}));
}

TEST_F(Detector, AMeetingThatEndsWhileRecordingEndsWithMeetingEnded) {
  start();
  tick(kQuiet);
  tick(kQuiet);
  tick(kMeeting);
  tick(kMeeting);
  tick(kMeeting, true);  // starting a recording changes nothing
  // The recording flag is still set when the end is confirmed, which selects the reason
  // meeting-ended over mic-released. No recording has stopped, so no hold delays it.
  tick(kQuiet, true);
  tick(kQuiet, true);
  EXPECT_EQ(events(), (Events{kStarted, kMeetingEnded}));
}

TEST_F(Detector, StoppingARecordingHoldsTheStateForEightSeconds) {
  start();
  tick(kQuiet);
  tick(kQuiet);
  tick(kMeeting, true);
  tick(kMeeting, true);
  ASSERT_EQ(events(), Events{kStarted});
  // The recording stops while the call goes on, then the call ends at once.
  tick(kMeeting);  // cooldown until now + 8 s
  EXPECT_TRUE(detector_->state().cooldown_until.has_value());
  // Without the hold, the polls at +2 s and +4 s would already have ended the meeting. Counting
  // starts at +8 s, so the end is confirmed at +10 s.
  tick(kQuiet);  // +2 s
  tick(kQuiet);  // +4 s
  tick(kQuiet);  // +6 s
  EXPECT_EQ(events(), Events{kStarted});
  tick(kQuiet);  // +8 s: counted again, first of two
  EXPECT_EQ(events(), Events{kStarted});
  tick(kQuiet);
  EXPECT_EQ(events(), (Events{kStarted, kMicReleased}));
}

TEST_F(Detector, AfterTheHoldNothingChangesWhileTheCallGoesOn) {
  start();
  tick(kQuiet);
  tick(kQuiet);
  tick(kMeeting, true);
  tick(kMeeting, true);
  // Ten polls run well past the hold; the state settles on a meeting again, but that was already
  // announced.
  for (int i = 0; i < 10; ++i) tick(kMeeting);
  EXPECT_EQ(events(), Events{kStarted});
}

TEST_F(Detector, ACountStartedBeforeARecordingStopsDoesNotCarryOver) {
  start();
  tick(kQuiet);
  tick(kQuiet);
  tick(kMeeting, true);  // first of two
  tick(kMeeting);        // the recording stopped: the count starts again after the hold
  tick(kMeeting);
  tick(kMeeting);
  tick(kMeeting);
  tick(kMeeting);  // +8 s: first fresh poll
  EXPECT_EQ(events(), Events{});
  tick(kMeeting);
  EXPECT_EQ(events(), Events{kStarted});
}

TEST_F(Detector, EveryTickSleepsThePollIntervalAndTheStartDoesNot) {
  *recording_ = true;
  start();
  EXPECT_TRUE(clock_.sleeps.empty());
  tick(kQuiet, true);
  tick(kQuiet, true);  // priming tick
  tick(kQuiet, false);
  EXPECT_EQ(clock_.sleeps, (std::vector<std::chrono::steady_clock::duration>(3, 2s)));
  // The first entry is the probe in start(), which is passed false although the recording flag was
  // already set. The later ones follow the flag of each tick.
  EXPECT_EQ(probed_with_, (std::vector<bool>{false, true, true, false}));
}

TEST_F(Detector, PollsBackOffWhileTheSoundServerIsUnreachableAndReturnOnceItAnswers) {
  MicProbe unreachable;
  unreachable.reason = "pulse: connect: Connection refused";
  start(unreachable);
  for (int i = 0; i < 6; ++i) tick(unreachable);
  tick(kQuiet);
  tick(kQuiet);
  tick(unreachable);
  using Sleeps = std::vector<std::chrono::steady_clock::duration>;
  // The wait doubles from 2 s with each failed poll in a row and is capped, so 16 s is followed by
  // 30 s, not 32 s. It follows the answer of the same tick: the first quiet poll already sleeps 2
  // s. The failed probe in start() does not count, or the first wait would be 8 s.
  EXPECT_EQ(clock_.sleeps, (Sleeps{4s, 8s, 16s, 30s, 30s, 30s, 2s, 2s, 4s}));
}

TEST_F(Detector, AFailingServerStillCountsAsNoMeetingAndEndsOneInTwoPolls) {
  MicProbe unreachable;
  // in_call keeps its default, so a failed probe reads as a quiet poll.
  unreachable.reason = "pulse: source outputs: Connection terminated";
  start();
  tick(kQuiet);
  tick(kQuiet);  // priming tick
  tick(kMeeting);
  tick(kMeeting);
  ASSERT_EQ(events(), Events{kStarted});
  tick(unreachable);
  tick(unreachable);
  EXPECT_EQ(events(), (Events{kStarted, kMicReleased}));
}

TEST_F(Detector, TheTraceWritesOneLinePerTickExceptThePrimingTick) {
  // Set after the fixture has built the detector, so the switch must be read later than
  // construction.
  setenv(std::string(kTraceVariable).c_str(), "TRUE", 1);
  start();
  EXPECT_TRUE(detector_->tracing());
  tick(kQuiet);
  tick(kQuiet);
  tick(kMeeting);
  // One line from start(), one each from the first and third ticks; the second tick primes and
  // writes nothing.
  ASSERT_EQ(lines_.size(), 3u);
  EXPECT_EQ(lines_[1],
            "[MeetingDetector] tick \u2014 in_meeting=false (prev=false, primed=false) probe=false "
            "app=None owner=None reason=none clients=None pending=Some(false)x1 cooldown=false "
            "recording=false");
  EXPECT_EQ(lines_[2],
            "[MeetingDetector] tick \u2014 in_meeting=false (prev=false, primed=true) probe=true "
            "app=Some(\"Zoom\") owner=Some(\"zoom\") reason=audio-session "
            "clients=Some(\"zoom(meeting,in)\") pending=Some(true)x1 cooldown=false "
            "recording=false");
  unsetenv(std::string(kTraceVariable).c_str());
}

TEST_F(Detector, WithoutTheSwitchThereIsNoTrace) {
  setenv(std::string(kTraceVariable).c_str(), "yes", 1);
  start();
  EXPECT_FALSE(detector_->tracing());
  tick(kQuiet);
  EXPECT_EQ(lines_.size(), 1u);
  unsetenv(std::string(kTraceVariable).c_str());
}

TEST(DetectorTraceEnabled, OnlyOneOrTrueInAnyCase) {
  for (const char* on : {"1", "true", "TRUE", "True", "tRuE"}) {
    EXPECT_TRUE(detector_trace_enabled(on)) << on;
  }
  // The whole text has to match: surrounding spaces are not trimmed and a longer word is refused.
  // The byte \xff is outside ASCII and must be handled by the case folding too.
  for (const char* off : {"2", "yes", "", "0", "false", " true", "true ", "1 ", "truee", "\xff"}) {
    EXPECT_FALSE(detector_trace_enabled(off)) << off;
  }
  // A null pointer is what getenv returns for an unset variable.
  EXPECT_FALSE(detector_trace_enabled(nullptr));
}

}  // namespace
}  // namespace velka::meeting_detector
