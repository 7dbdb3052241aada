/*
 * Runs scan_mic_sessions over scripted capture sessions, processes and windows, and checks who is
 * said to hold the microphone and whether that counts as a call. The table cases build new fakes
 * each time over one shared process list, so a case differs only in its sessions and windows. The
 * fixture tests keep their fakes across scans instead, which lets them change the script between
 * two scans and count how often the windows were listed. The last test feeds single windows to
 * collect_visible_window and looks at what it keeps.
 */
#include "meeting_detector/mic_probe.h"

#include <gtest/gtest.h>

#include "platform/fake/scripted_detection.h"

namespace velka::meeting_detector {
namespace {

using platform::ProcessEntry;
using platform::WindowEntry;

// Must stay the pid of the "velka" row in kProcesses: 101 and 102 are recognised as descendants
// only because their parent ids lead back to 100.
constexpr std::uint32_t kOwnPid = 100;

// This program (100) with a web-view helper (101) and its child (102); meeting applications,
// browsers, a dictation tool and look-alikes.
const std::vector<ProcessEntry> kProcesses = {
    {1, 0, "systemd"},           {100, 1, "velka"},         {101, 100, "WebKitWebProcess"},
    {102, 101, "helper"},        {200, 1, "Zoom.exe"},      {300, 301, "msedgewebview2.exe"},
    {301, 1, "ms-teams"},        {400, 1, "chrome"},        {410, 1, "firefox-esr"},
    {500, 1, "superwhisper"},    {600, 1, "arcade"},        {601, 1, "arc"},
    {700, 1, "slack"},           {710, 1, "zoom"},          {800, 1, "CiscoCollabHost"},
    {810, 1, "teams-for-linux"}, {820, 1, "skypeforlinux"},
};

// One scan: the two inputs first, then the probe expected from them. The process list is the same
// for every case, so a pid used here has to be a row of kProcesses unless the case is about an
// unknown process, as with 999.
struct ProbeCase {
  std::string label;
  // Pids that hold the microphone, in the order the scan sees them. The order matters between
  // meeting applications: {810, 200} gives Microsoft Teams because 810 comes first. It does not
  // matter between kinds: {400, 200} gives Zoom although the browser comes first.
  std::vector<std::uint32_t> sessions;
  // Pid and title of each window, looked at in order. With "Notes", "X | MICROSOFT TEAMS" and
  // "Google Meet", the first matches nothing, the second decides and the third no longer counts.
  std::vector<WindowEntry> windows;
  bool in_call;
  // Display name of the meeting, empty when there is no call. A browser whose windows name no
  // meeting still counts as a call and gets "Google Meet".
  std::optional<std::string> app;
  // Normalised name of the process that decided, so Zoom.exe gives "zoom" here and "Zoom" in app.
  // It can be set without a call: dictation alone names its tool here and leaves app empty.
  std::optional<std::string> owner;
  // What the verdict rests on: "audio-session" for a call, "dictation" when only a dictation tool
  // is recognised, otherwise "none".
  std::string reason;
  // All sessions left after this program's own are removed, in session order, as name(kind,in)
  // joined by commas. It is empty rather than "" when none is left, and it also lists sessions
  // that did not decide the verdict.
  std::optional<std::string> clients;
};

class ProbeTable : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeTable, ClassifiesAndNamesTheSessions) {
  const ProbeCase& c = GetParam();
  platform::fake::ScriptedCaptureSessions sessions;
  platform::fake::ScriptedProcesses processes(kOwnPid);
  platform::fake::ScriptedWindows windows;
  sessions.set(c.sessions);
  processes.set(kProcesses);
  windows.set(c.windows);

  const MicProbe probe = scan_mic_sessions({sessions, processes, windows}, false);
  // Non-fatal checks, so a failing case shows all the fields that differ at once.
  EXPECT_EQ(probe.in_call, c.in_call);
  EXPECT_EQ(probe.app, c.app);
  EXPECT_EQ(probe.owner, c.owner);
  EXPECT_EQ(probe.reason, c.reason);
  EXPECT_EQ(probe.clients, c.clients);
}

// Windows of a browser and of Slack whose titles must not match. "general - Slack" contains the
// application's name but is no huddle, so a browser session still falls back to "Google Meet".
const std::vector<WindowEntry> kUnrelatedWindows = {{400, "Inbox - Gmail - Chromium"},
                                                    {700, "general - Slack"}};

// The label becomes part of the test name, so it must be unique and made of letters, digits and
// underscores. Some cases rest on kProcesses: 300 is a web view whose parent 301 is ms-teams, so
// it is reported as ms-teams. In the 511 character case the x's use up the whole limit, " |
// microsoft teams" is cut off and the fallback name remains. The arcade process, 600, is accepted
// as a window's owner in the title scan, yet as a microphone holder it is "other", while arc, 601,
// is a browser.
INSTANTIATE_TEST_SUITE_P(
    MicProbe, ProbeTable,
    ::testing::Values(
        ProbeCase{"zoom_exe", {200}, {}, true, "Zoom", "zoom", "audio-session", "zoom(meeting,in)"},
        ProbeCase{"webview_named_after_its_host",
                  {300},
                  {},
                  true,
                  "Microsoft Teams",
                  "ms-teams",
                  "audio-session",
                  "ms-teams(meeting,in)"},
        ProbeCase{"linux_webex",
                  {800},
                  {},
                  true,
                  "Webex",
                  "ciscocollabhost",
                  "audio-session",
                  "ciscocollabhost(meeting,in)"},
        ProbeCase{"linux_teams",
                  {810},
                  {},
                  true,
                  "Microsoft Teams",
                  "teams-for-linux",
                  "audio-session",
                  "teams-for-linux(meeting,in)"},
        ProbeCase{"linux_skype",
                  {820},
                  {},
                  true,
                  "Skype",
                  "skypeforlinux",
                  "audio-session",
                  "skypeforlinux(meeting,in)"},
        ProbeCase{"browser_without_matching_title",
                  {400},
                  kUnrelatedWindows,
                  true,
                  "Google Meet",
                  "chrome",
                  "audio-session",
                  "chrome(browser,in)"},
        ProbeCase{"any_browsers_window_names_teams",
                  {400},
                  {{410, "Weekly sync | Microsoft Teams \u2014 Mozilla Firefox"}},
                  true,
                  "Microsoft Teams",
                  "chrome",
                  "audio-session",
                  "chrome(browser,in)"},
        ProbeCase{"zoom_app_window_names_zoom",
                  {400},
                  {{710, "Zoom Meeting"}},
                  true,
                  "Zoom",
                  "chrome",
                  "audio-session",
                  "chrome(browser,in)"},
        ProbeCase{"zoom_web_client",
                  {410},
                  {{410, "app.zoom.us/wc/123/join - Mozilla Firefox"}},
                  true,
                  "Zoom",
                  "firefox-esr",
                  "audio-session",
                  "firefox-esr(browser,in)"},
        ProbeCase{"meet_with_en_dash",
                  {410},
                  {{400, "Teams planning"}, {410, "Meet \u2013 abc-defg-hij"}},
                  true,
                  "Google Meet",
                  "firefox-esr",
                  "audio-session",
                  "firefox-esr(browser,in)"},
        ProbeCase{"slack_huddle_window",
                  {400},
                  {{700, "Huddle: design \u2014 Slack"}},
                  true,
                  "Slack Huddle",
                  "chrome",
                  "audio-session",
                  "chrome(browser,in)"},
        ProbeCase{"first_matching_window_decides",
                  {400},
                  {{400, "Notes"}, {400, "X | MICROSOFT TEAMS"}, {410, "Google Meet"}},
                  true,
                  "Microsoft Teams",
                  "chrome",
                  "audio-session",
                  "chrome(browser,in)"},
        ProbeCase{"only_the_first_511_characters_of_a_title_count",
                  {400},
                  {{400, std::string(511, 'x') + " | microsoft teams"}},
                  true,
                  "Google Meet",
                  "chrome",
                  "audio-session",
                  "chrome(browser,in)"},
        ProbeCase{"arcade_is_a_browser_only_in_the_window_scan",
                  {400},
                  {{600, "Sync | Microsoft Teams"}},
                  true,
                  "Microsoft Teams",
                  "chrome",
                  "audio-session",
                  "chrome(browser,in)"},
        ProbeCase{"arcade_holding_the_microphone_is_other",
                  {600},
                  {},
                  false,
                  std::nullopt,
                  std::nullopt,
                  "none",
                  "arcade(other,in)"},
        ProbeCase{"arc_exactly_is_a_browser",
                  {601},
                  {},
                  true,
                  "Google Meet",
                  "arc",
                  "audio-session",
                  "arc(browser,in)"},
        ProbeCase{"meeting_app_wins_over_browser",
                  {400, 200},
                  {{410, "Google Meet"}},
                  true,
                  "Zoom",
                  "zoom",
                  "audio-session",
                  "chrome(browser,in),zoom(meeting,in)"},
        ProbeCase{"first_meeting_app_decides",
                  {810, 200},
                  {},
                  true,
                  "Microsoft Teams",
                  "teams-for-linux",
                  "audio-session",
                  "teams-for-linux(meeting,in),zoom(meeting,in)"},
        ProbeCase{"own_process_and_descendants_left_out",
                  {100, 101, 102},
                  {},
                  false,
                  std::nullopt,
                  std::nullopt,
                  "none",
                  std::nullopt},
        ProbeCase{"dictation_alone",
                  {500},
                  {},
                  false,
                  std::nullopt,
                  "superwhisper",
                  "dictation",
                  "superwhisper(dictation,in)"},
        ProbeCase{"dictation_and_browser",
                  {500, 400},
                  {},
                  true,
                  "Google Meet",
                  "chrome",
                  "audio-session",
                  "superwhisper(dictation,in),chrome(browser,in)"},
        ProbeCase{"unknown_process",
                  {999},
                  {},
                  false,
                  std::nullopt,
                  std::nullopt,
                  "none",
                  "pid 999(other,in)"},
        ProbeCase{"nothing", {}, {}, false, std::nullopt, std::nullopt, "none", std::nullopt}),
    [](const auto& info) { return info.param.label; });

// The process list starts empty; a test that needs names or parents must set kProcesses itself.
class ScriptedSources : public ::testing::Test {
 protected:
  platform::fake::ScriptedCaptureSessions sessions_;
  // The own pid is given here, apart from the process list, so this program is recognised even
  // when the list is empty.
  platform::fake::ScriptedProcesses processes_{kOwnPid};
  platform::fake::ScriptedWindows windows_;
  // Has to come after the three fakes it is built from. It refers to them rather than copying
  // them, which is why a test can script them later and scan again through the same sources_.
  ProbeSources sources_{sessions_, processes_, windows_};
};

// Listing windows is needed only to name a browser's meeting. With 200 beside the browser the
// meeting application already gives the name, and with 500 alone there is no meeting to name.
TEST_F(ScriptedSources, WindowsAreListedOnlyWhenABrowserAloneHoldsTheMicrophone) {
  processes_.set(kProcesses);
  sessions_.set({200, 400});
  scan_mic_sessions(sources_, false);
  sessions_.set({500});
  scan_mic_sessions(sources_, false);
  EXPECT_EQ(windows_.listings(), 0u);
  sessions_.set({400});
  scan_mic_sessions(sources_, false);
  // The counter runs on over the three scans, so this one listing belongs to the last scan.
  EXPECT_EQ(windows_.listings(), 1u);
}

// The server's error text goes into reason behind "pulse: ", and the other fields stay empty, so a
// failed scan differs from a quiet one, whose reason is "none".
TEST_F(ScriptedSources, ASoundServerFailureIsTheReason) {
  processes_.set(kProcesses);
  sessions_.fail("connect: Connection refused");
  const MicProbe probe = scan_mic_sessions(sources_, true);
  EXPECT_FALSE(probe.in_call);
  EXPECT_EQ(probe.reason, "pulse: connect: Connection refused");
  EXPECT_EQ(probe.app, std::nullopt);
  EXPECT_EQ(probe.owner, std::nullopt);
  EXPECT_EQ(probe.clients, std::nullopt);
}

TEST_F(ScriptedSources, WithoutAProcessTableOnlyThisProcessIsLeftOut) {
  // 101 is a child of this program only according to kProcesses. With no list its parent is
  // unknown, so it stays in, and 200 loses the name that would make it a meeting. Both become "pid
  // N" of kind other.
  sessions_.set({kOwnPid, 101, 200});
  const MicProbe probe = scan_mic_sessions(sources_, false);
  EXPECT_FALSE(probe.in_call);
  EXPECT_EQ(probe.reason, "none");
  EXPECT_EQ(probe.clients, "pid 101(other,in),pid 200(other,in)");
}

TEST(CollectVisibleWindow, KeepsLowerCasedTitlesOfAtMost511Characters) {
  std::vector<VisibleWindow> collected;
  // A window without a title is dropped, which is why three calls leave two entries.
  collect_visible_window({7, ""}, collected);
  collect_visible_window({8, "Réunion \u2014 ÉQUIPE"}, collected);
  // 510 + 2 = 512 characters, one over the limit, so the second accented letter goes. The limit
  // counts characters: cut at 511 bytes, the text would end in the middle of the first two-byte
  // letter.
  collect_visible_window({9, std::string(510, 'A') + "\u00c9\u00c9"}, collected);
  ASSERT_EQ(collected.size(), 2u);
  EXPECT_EQ(collected[0].pid, 8u);
  EXPECT_EQ(collected[0].title, "réunion \u2014 équipe");
  EXPECT_EQ(collected[1].title, std::string(510, 'a') + "\u00e9");
}

}  // namespace
}  // namespace velka::meeting_detector
