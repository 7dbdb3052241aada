// Against the PulseAudio test server: real capture sessions, the real process table.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>

#include "framework/headless/headless_backend.h"
#include "meeting_detector/meeting_detector.h"
#include "meeting_detector/mic_probe.h"
#include "platform/fake/scripted_detection.h"
#include "platform/linux/proc_processes.h"
#include "platform/pulse/pulse_capture_sessions.h"
#include "platform_detection/renamed_recorder.h"

namespace velka::meeting_detector {
namespace {

using namespace std::chrono_literals;
using testing::RenamedRecorder;

// Probes until `done` holds for the answer, for up to five seconds.
MicProbe probe_until(const ProbeSources& sources,
                     const std::function<bool(const MicProbe&)>& done) {
  MicProbe probe;
  for (auto deadline = std::chrono::steady_clock::now() + 5s;
       std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(50ms)) {
    probe = scan_mic_sessions(sources, false);
    if (done(probe)) break;
  }
  return probe;
}

bool lists_client(const MicProbe& probe, const std::string& client) {
  return probe.clients && probe.clients->contains(client);
}

TEST(LiveProbe, AChildOfThisProcessIsLeftOut) {
  // A child recording the microphone, as this program's web views do. Its name is of no class,
  // so that other detectors running meanwhile take no notice of it.
  platform::pulse::PulseCaptureSessions sessions;
  platform::procfs::ProcProcesses processes;
  platform::fake::ScriptedWindows windows;
  const ProbeSources sources{sessions, processes, windows};
  auto recorder = RenamedRecorder::start("webview-child", RenamedRecorder::Parent::kThisProcess);
  ASSERT_TRUE(recorder) << recorder.error();
  const auto pid = static_cast<std::uint32_t>((*recorder)->pid());
  bool held = false;
  for (int i = 0; i < 100 && !held; ++i) {
    auto pids = sessions.capturing_process_ids();
    held = pids && std::ranges::find(*pids, pid) != pids->end();
    if (!held) std::this_thread::sleep_for(50ms);
  }
  ASSERT_TRUE(held) << "the child never held the microphone";
  const MicProbe probe = scan_mic_sessions(sources, false);
  EXPECT_FALSE(lists_client(probe, "webview-child(")) << probe.clients.value_or("None");
}

std::string thread_names() {
  std::string names;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    names += name + "\n";
  }
  return names;
}

// The whole road on the real thread: priming, a meeting application that takes the microphone
// (the probe names it and its process), and its end. The only test that records under a meeting
// application's name, so that tests running meanwhile cannot disturb it.
TEST(LiveDetector, AnnouncesAMeetingApplicationThatTakesAndReleasesTheMicrophone) {
  auto backend = std::make_unique<framework::headless::HeadlessBackend>();
  auto* pages = backend.get();
  framework::Builder builder;
  builder.runtime_size({1, 1});
  auto app = builder.build(framework::Context{}, std::move(backend));
  ASSERT_TRUE(app) << app.error();

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> events;
  pages->on_deliver([&](const framework::headless::DeliveredEvent& event) {
    std::lock_guard lock(mutex);
    events.push_back(event.name + " " + event.payload_json);
    changed.notify_all();
  });
  const auto wait_for_events = [&](std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 20s, [&] { return events.size() >= count; });
  };

  auto recording = std::make_shared<std::atomic<bool>>(false);
  ASSERT_TRUE(spawn_meeting_detector(app->handle(), recording));
  std::this_thread::sleep_for(5s);  // primes with no meeting (polls at 0, 2 and 4 s)
  EXPECT_TRUE(thread_names().contains("velka-meetdet\n")) << thread_names();

  auto recorder = RenamedRecorder::start("zoom");
  ASSERT_TRUE(recorder) << recorder.error();
  platform::pulse::PulseCaptureSessions sessions;
  platform::procfs::ProcProcesses processes;
  platform::fake::ScriptedWindows windows;
  const ProbeSources sources{sessions, processes, windows};
  const MicProbe probe =
      probe_until(sources, [](const MicProbe& p) { return lists_client(p, "zoom(meeting,in)"); });
  EXPECT_TRUE(probe.in_call);
  EXPECT_EQ(probe.app, "Zoom");
  EXPECT_EQ(probe.owner, "zoom");
  EXPECT_EQ(probe.reason, "audio-session");
  EXPECT_TRUE(lists_client(probe, "zoom(meeting,in)")) << probe.clients.value_or("None");
  const auto pids = sessions.capturing_process_ids();
  ASSERT_TRUE(pids) << pids.error();
  EXPECT_NE(std::ranges::find(*pids, static_cast<std::uint32_t>((*recorder)->pid())), pids->end());

  ASSERT_TRUE(wait_for_events(1));
  recorder->reset();
  ASSERT_TRUE(wait_for_events(2));
  std::lock_guard lock(mutex);
  EXPECT_EQ(events,
            (std::vector<std::string>{R"(velka:meeting:started {"app":"Zoom","source":"mic"})",
                                      R"(velka:meeting:ended {"reason":"mic-released"})"}));
}

}  // namespace
}  // namespace velka::meeting_detector
