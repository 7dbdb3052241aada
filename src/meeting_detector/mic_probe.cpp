/*
 * Asks the sound server which processes capture audio, names and classifies them, and folds the
 * result into one MicProbe. A meeting application outranks a browser, and a browser outranks a
 * dictation tool, whatever the order of the sessions. Window titles are consulted only when a
 * browser is the best evidence, to tell which web meeting it shows. One ProcessTable serves the
 * whole scan, so sessions and windows share its lookups.
 */
#include "meeting_detector/mic_probe.h"

#include <fmt/format.h>

#include "meeting_detector/name_tables.h"
#include "meeting_detector/process_table.h"
#include "meeting_detector/unicode_text.h"

namespace velka::meeting_detector {

namespace {

constexpr std::size_t kTitleCharacters = 511;
constexpr std::string_view kDefaultWebMeeting = "Google Meet";
// Written by scan_mic_sessions on failure and tested by sound_server_failed; no other reason may
// begin with it, or polling would slow down as if the server were unreachable.
constexpr std::string_view kSessionErrorPrefix = "pulse: ";

// The web meeting named by the first window that names one, in the desktop's order.
std::optional<std::string_view> web_meeting_from_windows(platform::Windows& windows,
                                                         ProcessTable& table) {
  std::vector<VisibleWindow> visible;
  for (const platform::WindowEntry& window : windows.visible_top_level_windows()) {
    collect_visible_window(window, visible);
  }
  for (const VisibleWindow& window : visible) {
    const std::string name = process_name_for_pid(table, window.pid);
    if (auto meeting = meeting_named_by_window(name, window.title)) return meeting;
  }
  return std::nullopt;
}

}  // namespace

void collect_visible_window(const platform::WindowEntry& window,
                            std::vector<VisibleWindow>& collected) {
  // The title is cut before it is lower-cased, so the limit counts original characters; the full
  // mapping can lengthen the text, as it turns U+0130 into two characters.
  std::string title = to_lower(first_characters(window.title, kTitleCharacters));
  if (title.empty()) return;
  collected.push_back(VisibleWindow{window.pid, std::move(title)});
}

bool sound_server_failed(const MicProbe& probe) {
  return probe.reason.starts_with(kSessionErrorPrefix);
}

MicProbe scan_mic_sessions(const ProbeSources& sources, bool /*recording*/) {
  auto session_pids = sources.sessions.capturing_process_ids();
  if (!session_pids) {
    MicProbe failed;
    failed.reason = std::string(kSessionErrorPrefix) + session_pids.error();
    return failed;
  }
  ProcessTable table(sources.processes);
  const std::uint32_t own_pid = sources.processes.current_process_id();

  std::vector<std::string> clients;
  std::optional<std::string> meeting_app;
  std::optional<std::string> owner;
  std::optional<std::string> dictation_owner;
  bool browser_seen = false;
  for (const std::uint32_t pid : *session_pids) {
    // Skipped before naming, so this program's own streams do not appear in `clients` either.
    if (belongs_to_process(table, pid, own_pid)) continue;
    std::string name = process_name_for_pid(table, pid);
    const SessionKind kind = classify_process(name);
    // Must come before the switch, whose branches may move `name` away.
    clients.push_back(fmt::format("{}({},in)", name, kind_label(kind)));
    switch (kind) {
      case SessionKind::Other:
        break;
      case SessionKind::Dictation:
        if (!dictation_owner) dictation_owner = std::move(name);
        break;
      case SessionKind::Meeting:
        // Replaces an owner set by an earlier browser: sessions chrome, zoom first give owner
        // "chrome", then owner "zoom" with app "Zoom". The display name is taken before `name` is
        // moved.
        if (!meeting_app) {
          meeting_app = std::string(meeting_app_display_name(name));
          owner = std::move(name);
        }
        break;
      case SessionKind::Browser:
        if (!browser_seen) {
          browser_seen = true;
          // With the order zoom, chrome the owner is already "zoom" and stays so.
          if (!owner) owner = std::move(name);
        }
        break;
    }
  }

  MicProbe probe;
  if (!clients.empty()) probe.clients = fmt::format("{}", fmt::join(clients, ","));
  if (meeting_app || browser_seen) {
    probe.in_call = true;
    probe.reason = "audio-session";
    probe.owner = std::move(owner);
    if (meeting_app) {
      probe.app = std::move(meeting_app);
    } else {
      // A browser that captures audio counts as a call even if no window title names a meeting;
      // the default name is used then.
      const auto named = web_meeting_from_windows(sources.windows, table);
      probe.app = std::string(named.value_or(kDefaultWebMeeting));
    }
  } else if (dictation_owner) {
    probe.reason = "dictation";
    probe.owner = std::move(dictation_owner);
  } else {
    probe.reason = "none";
  }
  return probe;
}

}  // namespace velka::meeting_detector
