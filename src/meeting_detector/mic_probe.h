// The microphone-session probe: is another program holding the microphone for a call, and which?
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture_sessions.h"
#include "platform/processes.h"
#include "platform/windows.h"

namespace velka::meeting_detector {

struct MicProbe {
  // A meeting application or a browser holds a running capture stream.
  bool in_call = false;
  // The meeting's display name; absent when `in_call` is false.
  std::optional<std::string> app;
  // The process name that decided the answer: the first meeting application, else the first
  // browser, else the first dictation tool.
  std::optional<std::string> owner;
  // "audio-session", "dictation", "none", or "pulse: " followed by the sound server's error.
  std::string reason;
  // Every session process looked at, as "name(kind,in)" joined with ","; absent when none.
  std::optional<std::string> clients;
};

// Where the probe looks. Every call asks each source afresh; processes are read only as needed.
struct ProbeSources {
  platform::CaptureSessions& sessions;
  platform::Processes& processes;
  platform::Windows& windows;
};

// Never fails: a failure of the sound server is folded into `reason`. This program and its
// descendants (its web views record too) are left out. `recording` is whether this program
// records; the answer does not depend on it.
MicProbe scan_mic_sessions(const ProbeSources& sources, bool recording);

// The probe could not reach the sound server (its `reason` carries the server's error).
bool sound_server_failed(const MicProbe& probe);

// A window as the title scan sees it: at most 511 characters of its title, lower-cased.
struct VisibleWindow {
  std::uint32_t pid = 0;
  std::string title;
};

// Keeps `window` when its title has at least one character.
void collect_visible_window(const platform::WindowEntry& window,
                            std::vector<VisibleWindow>& collected);

}  // namespace velka::meeting_detector
