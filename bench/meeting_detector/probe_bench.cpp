// The cost of one microphone-session probe (one detector tick's work) with 500 processes and
// 50 windows: on scripted sources, and with processes read from a /proc-like folder. Capture
// sessions are scripted here; the sound server's round trip is not counted.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "meeting_detector/mic_probe.h"
#include "platform/fake/scripted_detection.h"
#include "platform/linux/proc_processes.h"

namespace velka::meeting_detector {
namespace {

constexpr std::uint32_t kProcesses = 500;
constexpr std::uint32_t kWindows = 50;
constexpr std::uint32_t kOwnPid = 1000;
constexpr std::uint32_t kBrowserPid = 1100;
constexpr std::uint32_t kMeetingPid = 1200;
constexpr std::uint32_t kOwnHelperPid = kOwnPid + kProcesses - 1;

const char* const kNames[] = {
    "systemd", "bash",        "gnome-shell", "code",     "python3",
    "node",    "kworker/0:1", "pipewire",    "Xwayland", "evolution-data-server"};

std::string name_of(std::uint32_t pid) {
  if (pid == kOwnPid) return "velka";
  if (pid == kBrowserPid) return "chromium";
  if (pid == kMeetingPid) return "zoom";
  return kNames[pid % std::size(kNames)];
}

// Five session leaders under init, everything else below them, and one helper of this program.
std::uint32_t parent_of(std::uint32_t pid) {
  if (pid == kOwnHelperPid) return kOwnPid;
  if (pid <= kOwnPid + 5) return 1;
  return kOwnPid + 1 + pid % 5;
}

std::vector<platform::ProcessEntry> process_list() {
  std::vector<platform::ProcessEntry> processes;
  for (std::uint32_t pid = kOwnPid; pid < kOwnPid + kProcesses; ++pid) {
    processes.push_back({pid, parent_of(pid), name_of(pid)});
  }
  return processes;
}

// Titles that match no web meeting, so the scan walks every window.
std::vector<platform::WindowEntry> window_list() {
  std::vector<platform::WindowEntry> windows;
  for (std::uint32_t i = 0; i < kWindows; ++i) {
    windows.push_back({kOwnPid + 1 + i * 3, "Quarterly planning notes \u2014 draft " +
                                                std::to_string(i) + " \u2014 Visual Studio Code"});
  }
  return windows;
}

// A /proc-like folder: <pid>/stat and an <pid>/exe link for each process.
class ProcFixture {
 public:
  ProcFixture() {
    char pattern[] = "/tmp/velka-proc-bench.XXXXXX";
    root_ = ::mkdtemp(pattern);
    for (const platform::ProcessEntry& process : process_list()) {
      const auto dir = root_ / std::to_string(process.pid);
      std::filesystem::create_directories(dir);
      std::ofstream(dir / "stat") << process.pid << " (" << process.name.substr(0, 15) << ") S "
                                  << process.parent_pid
                                  << " 1 1 0 -1 4194560 2530 0 0 0 12 3 0 0 20 0 1 0 3044 "
                                     "18030592 1396 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 "
                                     "17 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
      if (!process.name.starts_with("kworker")) {
        std::filesystem::create_symlink("/usr/bin/" + process.name, dir / "exe");
      }
    }
  }
  ~ProcFixture() { std::filesystem::remove_all(root_); }
  static const ProcFixture& shared() {
    static const ProcFixture fixture;
    return fixture;
  }
  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;
};

void browser_probe(benchmark::State& state, platform::Processes& processes) {
  platform::fake::ScriptedCaptureSessions sessions;
  platform::fake::ScriptedWindows windows;
  sessions.set({kOwnHelperPid, kBrowserPid, kOwnPid + 30});
  windows.set(window_list());
  const ProbeSources sources{sessions, processes, windows};
  for (auto _ : state) {
    MicProbe probe = scan_mic_sessions(sources, false);
    benchmark::DoNotOptimize(probe);
  }
}

// Worst case on scripted sources: only a browser holds the microphone, so every window is read.
void BM_ProbeScriptedBrowser(benchmark::State& state) {
  platform::fake::ScriptedProcesses processes(kOwnPid);
  processes.set(process_list());
  browser_probe(state, processes);
}
BENCHMARK(BM_ProbeScriptedBrowser)->Unit(benchmark::kMicrosecond);

void BM_ProbeScriptedMeetingApp(benchmark::State& state) {
  platform::fake::ScriptedCaptureSessions sessions;
  platform::fake::ScriptedProcesses processes(kOwnPid);
  platform::fake::ScriptedWindows windows;
  sessions.set({kMeetingPid, kBrowserPid});
  processes.set(process_list());
  windows.set(window_list());
  const ProbeSources sources{sessions, processes, windows};
  for (auto _ : state) {
    MicProbe probe = scan_mic_sessions(sources, false);
    benchmark::DoNotOptimize(probe);
  }
}
BENCHMARK(BM_ProbeScriptedMeetingApp)->Unit(benchmark::kMicrosecond);

// A whole tick's probe with the process table read from the /proc-like folder.
void BM_ProbeProcFixtureBrowser(benchmark::State& state) {
  platform::procfs::ProcProcesses processes(ProcFixture::shared().root());
  browser_probe(state, processes);
}
BENCHMARK(BM_ProbeProcFixtureBrowser)->Unit(benchmark::kMicrosecond);

// One process read from the /proc-like folder, and from this machine's /proc.
void BM_ProcFindFixture(benchmark::State& state) {
  platform::procfs::ProcProcesses processes(ProcFixture::shared().root());
  for (auto _ : state) {
    auto process = processes.find(kBrowserPid);
    benchmark::DoNotOptimize(process);
  }
}
BENCHMARK(BM_ProcFindFixture)->Unit(benchmark::kMicrosecond);

void BM_ProcFindSystem(benchmark::State& state) {
  platform::procfs::ProcProcesses processes;
  const std::uint32_t self = processes.current_process_id();
  for (auto _ : state) {
    auto process = processes.find(self);
    benchmark::DoNotOptimize(process);
  }
}
BENCHMARK(BM_ProcFindSystem)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velka::meeting_detector
