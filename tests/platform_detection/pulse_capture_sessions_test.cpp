/*
 * Checks, against a running PulseAudio server, which process ids are reported as holding the
 * microphone. Streams come from two places: RenamedRecorder starts a separate pacat process, while
 * OwnStream records from the test process and can be corked. The server learns of streams with a
 * delay, so the tests poll with eventually. Where a new stream must be left out, they first wait
 * until streams_claiming sees it, so that its absence is not just a late arrival.
 */
#include "platform/pulse/pulse_capture_sessions.h"

#include <gtest/gtest.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/pulse/pulse_connection.h"
#include "platform_detection/renamed_recorder.h"

namespace velka::platform::pulse {
namespace {

using namespace std::chrono_literals;
using testing::RenamedRecorder;

// Polls `condition` for up to five seconds.
bool eventually(const std::function<bool()>& condition) {
  for (auto deadline = std::chrono::steady_clock::now() + 5s;
       std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(50ms)) {
    if (condition()) return true;
  }
  // One last try, for a condition that came true during the final sleep.
  return condition();
}

bool lists(PulseCaptureSessions& sessions, std::uint32_t pid) {
  auto ids = sessions.capturing_process_ids();
  // A failed query gives false, just like a list without the pid.
  return ids && std::ranges::find(*ids, pid) != ids->end();
}

// How many record streams the server has whose client claims `claimed_pid`.
int streams_claiming(std::uint32_t claimed_pid) {
  auto connection = Connection::open("velka-test");
  // Minus one keeps a "> 0" condition false, so a polling caller simply tries again.
  if (!connection) return -1;
  // The C callback below cannot capture anything, so its state travels through userdata.
  struct Count {
    const Connection* connection;
    std::string pid;
    int found = 0;
  } count{connection->get(), std::to_string(claimed_pid)};
  // Declared after the connection, so it is released before the connection is destroyed.
  Connection::Lock lock(**connection);
  (*connection)
      ->wait_for(pa_context_get_source_output_info_list(
          (*connection)->context(),
          [](pa_context*, const pa_source_output_info* info, int eol, void* userdata) {
            auto* c = static_cast<Count*>(userdata);
            // The server's answer arrives as one call per stream and a closing call with eol set
            // (negative on error). Only that last one signals, so the count is complete when the
            // waiter wakes.
            if (eol != 0 || info == nullptr) {
              Connection::signal(c->connection->mainloop());
              return;
            }
            // The property is text supplied by the client and may be missing, hence the null check
            // and the comparison as strings.
            const char* pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
            if (pid != nullptr && c->pid == pid) ++c->found;
          },
          &count));
  return count.found;
}

// A record stream of this test process on `source` (null: the default source).
class OwnStream {
 public:
  OwnStream(const char* source, bool corked) : connection_(*Connection::open("velka-test")) {
    Connection::Lock lock(*connection_);
    const pa_sample_spec spec{PA_SAMPLE_S16LE, 48000, 1};
    stream_ = pa_stream_new(connection_->context(), "probe-test", &spec, nullptr);
    // This returns before the server has set up the stream, which is why the tests wait for it to
    // show up.
    pa_stream_connect_record(stream_, source, nullptr,
                             corked ? PA_STREAM_START_CORKED : PA_STREAM_NOFLAGS);
  }
  ~OwnStream() {
    // The lock ends with this body, before the member connection_ is destroyed; the stream has to
    // be let go while its connection still exists.
    Connection::Lock lock(*connection_);
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
  }
  void cork(bool corked) {
    Connection::Lock lock(*connection_);
    // Corking is a request to the server; the callback signals its acknowledgement and needs
    // nothing but the mainloop for that.
    connection_->wait_for(pa_stream_cork(
        stream_, corked ? 1 : 0,
        [](pa_stream*, int, void* mainloop) {
          Connection::signal(static_cast<pa_threaded_mainloop*>(mainloop));
        },
        connection_->mainloop()));
  }

 private:
  std::unique_ptr<Connection> connection_;
  pa_stream* stream_ = nullptr;
};

const auto kSelf = static_cast<std::uint32_t>(::getpid());

std::ptrdiff_t thread_count() {
  // The kernel shows one folder per thread here, and a default-constructed iterator marks the end.
  return std::ranges::distance(std::filesystem::directory_iterator("/proc/self/task"),
                               std::filesystem::directory_iterator());
}

// The detector asks every two seconds: its connection runs only while it asks, on the asking
// thread, so nothing of it wakes in between.
TEST(PulseCaptureSessions, AsksOnTheCallersThreadWithoutAThreadOfItsOwn) {
  PulseCaptureSessions sessions;
  // Counted after the constructor, so the comparison covers the query alone.
  const auto before = thread_count();
  const auto ids = sessions.capturing_process_ids();
  ASSERT_TRUE(ids) << ids.error();
  EXPECT_EQ(thread_count(), before);
}

TEST(PulseCaptureSessions, AClientRecordingTheMicrophoneIsListedWithItsProcessId) {
  auto recorder = RenamedRecorder::start("capture-client");
  ASSERT_TRUE(recorder) << recorder.error();
  PulseCaptureSessions sessions;
  const auto pid = static_cast<std::uint32_t>((*recorder)->pid());
  EXPECT_TRUE(eventually([&] { return lists(sessions, pid); }));
  // The arrow reaches into the expected, so this resets the unique_ptr: the recorder is destroyed
  // and its process stopped.
  recorder->reset();
  EXPECT_TRUE(eventually([&] { return !lists(sessions, pid); }));
}

TEST(PulseCaptureSessions, AClientWhoseClaimedProcessDoesNotRunItsBinaryIsLeftOut) {
  // The liar says it is process 1 (init), which does not run a binary called "liar".
  auto liar = RenamedRecorder::start("liar", RenamedRecorder::Parent::kNone,
                                     {"PULSE_PROP=application.process.id=1"});
  ASSERT_TRUE(liar) << liar.error();
  // The false claim must have reached the server first, or the checks below would pass with no
  // stream at all.
  ASSERT_TRUE(eventually([] { return streams_claiming(1) > 0; }));
  PulseCaptureSessions sessions;
  auto ids = sessions.capturing_process_ids();
  ASSERT_TRUE(ids) << ids.error();
  EXPECT_EQ(std::ranges::find(*ids, 1u), ids->end());
  // The real pid is not listed in place of the claimed one either.
  EXPECT_EQ(std::ranges::find(*ids, static_cast<std::uint32_t>((*liar)->pid())), ids->end());
}

TEST(PulseCaptureSessions, ACorkedStreamDoesNotHoldTheMicrophone) {
  PulseCaptureSessions sessions;
  OwnStream stream(nullptr, /*corked=*/true);
  ASSERT_TRUE(eventually([] { return streams_claiming(kSelf) > 0; }));
  EXPECT_FALSE(lists(sessions, kSelf));
  stream.cork(false);
  EXPECT_TRUE(eventually([&] { return lists(sessions, kSelf); }));
  stream.cork(true);
  EXPECT_TRUE(eventually([&] { return !lists(sessions, kSelf); }));
}

TEST(PulseCaptureSessions, RecordingTheMonitorOfAnOutputIsNotTheMicrophone) {
  PulseCaptureSessions sessions;
  // The default source is "mic.monitor"; "spk.monitor" is only the loopback of the speakers.
  OwnStream stream("spk.monitor", /*corked=*/false);
  // The stream is running, not corked, so only its source can keep it off the list.
  ASSERT_TRUE(eventually([] { return streams_claiming(kSelf) > 0; }));
  EXPECT_FALSE(lists(sessions, kSelf));
}

TEST(PulseCaptureSessions, AnUnreachableServerFailsAndTheNextCallConnectsAgain) {
  // Copied, since the setenv below may invalidate the pointer getenv returned.
  const std::string server = std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "";
  PulseCaptureSessions sessions;
  setenv("PULSE_SERVER", "unix:/nonexistent/velka-test/native", 1);
  auto failed = sessions.capturing_process_ids();
  // Put back before the assertions, because a failing ASSERT leaves the test at once.
  setenv("PULSE_SERVER", server.c_str(), 1);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("connect: ")) << failed.error();
  // Asked on the same object: the failed attempt must not stick.
  EXPECT_TRUE(sessions.capturing_process_ids());
}

}  // namespace
}  // namespace velka::platform::pulse
