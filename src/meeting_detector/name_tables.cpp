/*
 * Matches process names and window titles against fixed tables, mostly by substring.
 * classify_process sorts a capturing process into a kind, and meeting_app_display_name then names
 * those of the Meeting kind. meeting_named_by_window serves the separate window scan, with its own
 * wider browser list. The needles are lower case and the comparisons exact, so callers must pass
 * lower-cased text.
 */
#include "meeting_detector/name_tables.h"

#include <algorithm>
#include <span>

namespace velka::meeting_detector {

namespace {

// The span does not own its needles; it points at the arrays below, which last for the whole
// program.
struct DisplayNameRow {
  std::span<const std::string_view> needles;
  std::string_view display_name;
};

constexpr std::array<std::string_view, 3> kZoomNames = {"zoom", "cpthost", "airhost"};
constexpr std::array<std::string_view, 2> kTeamsNames = {"teams", "msteams"};
constexpr std::array<std::string_view, 3> kWebexNames = {"webex", "ciscocollabhost", "atmgr"};
constexpr std::array<std::string_view, 1> kSlackNames = {"slack"};
constexpr std::array<std::string_view, 1> kDiscordNames = {"discord"};
constexpr std::array<std::string_view, 1> kWhatsAppNames = {"whatsapp"};
constexpr std::array<std::string_view, 1> kSkypeNames = {"skype"};
constexpr std::array<std::string_view, 1> kRingCentralNames = {"ringcentral"};
constexpr std::array<std::string_view, 1> kWherebyNames = {"whereby"};
constexpr std::array<std::string_view, 1> kBlueJeansNames = {"bluejeans"};
constexpr std::array<std::string_view, 2> kGoToMeetingNames = {"gotomeeting", "g2m"};
constexpr std::array<std::string_view, 1> kPhoneNames = {"phoneexperiencehost"};

// Together the rows hold the same 18 names as MEETING_PROCESS_NAMES. A name added there needs a
// row here too, or the probe would report a call whose app is an empty text.
constexpr std::array<DisplayNameRow, 12> kDisplayNames = {{
    {kZoomNames, "Zoom"},
    {kTeamsNames, "Microsoft Teams"},
    {kWebexNames, "Webex"},
    {kSlackNames, "Slack Huddle"},
    {kDiscordNames, "Discord"},
    {kWhatsAppNames, "WhatsApp"},
    {kSkypeNames, "Skype"},
    {kRingCentralNames, "RingCentral"},
    {kWherebyNames, "Whereby"},
    {kBlueJeansNames, "BlueJeans"},
    {kGoToMeetingNames, "GoToMeeting"},
    {kPhoneNames, "Phone"},
}};

// In the window scan every browser name, the short ones too, is a plain substring.
constexpr std::array<std::string_view, 9> kWindowScanBrowserNames = {
    "chrome", "msedge", "firefox", "brave", "opera", "vivaldi", "chromium", "arc", "dia"};

// An empty needle is contained in every text, so a table must not hold one.
bool contains_any(std::string_view text, std::span<const std::string_view> needles) {
  return std::ranges::any_of(needles,
                             [text](std::string_view needle) { return text.contains(needle); });
}

// Short names are compared whole because they occur inside other words: "searchhost" contains
// "arc" but is no browser.
bool is_browser(std::string_view name) {
  return contains_any(name, BROWSER_PROCESS_NAMES) ||
         std::ranges::find(kBrowserWholeNames, name) != kBrowserWholeNames.end();
}

}  // namespace

std::string_view kind_label(SessionKind kind) {
  // Without a default label, compilers can warn about a kind that is not handled; Other and
  // unlisted values reach the last return.
  switch (kind) {
    case SessionKind::Dictation:
      return "dictation";
    case SessionKind::Meeting:
      return "meeting";
    case SessionKind::Browser:
      return "browser";
    case SessionKind::Other:
      break;
  }
  return "other";
}

// The order settles names that fit several tables: "velka-dictation" is Other, since own names are
// tested first.
SessionKind classify_process(std::string_view name) {
  if (contains_any(name, OWN_PROCESS_NAMES)) return SessionKind::Other;
  if (contains_any(name, DICTATION_PROCESS_NAMES)) return SessionKind::Dictation;
  if (contains_any(name, MEETING_PROCESS_NAMES)) return SessionKind::Meeting;
  if (is_browser(name)) return SessionKind::Browser;
  return SessionKind::Other;
}

std::string_view meeting_app_display_name(std::string_view name) {
  for (const DisplayNameRow& row : kDisplayNames) {
    if (contains_any(name, row.needles)) return row.display_name;
  }
  return {};
}

// Hosts are compared whole. "msedgewebview2" also contains "msedge", so if process_name_for_pid
// finds no hosting application, classify_process takes it for a browser, while "webkitwebprocess"
// becomes Other.
bool is_webview_host(std::string_view name) {
  return std::ranges::find(kWebViewHostNames, name) != kWebViewHostNames.end();
}

std::optional<std::string_view> meeting_named_by_window(std::string_view process_name,
                                                        std::string_view title) {
  // The first service that matches wins. For a chrome window, "meet - abc" gives Google Meet and
  // "zoom meeting - google chrome" gives Zoom.
  if (contains_any(process_name, kWindowScanBrowserNames)) {
    if (contains_any(title, MEET_TITLE_PATTERNS)) return "Google Meet";
    if (contains_any(title, TEAMS_TITLE_PATTERNS)) return "Microsoft Teams";
    if (contains_any(title, ZOOM_WEB_TITLE_PATTERNS)) return "Zoom";
  }
  // "zoom webinar" counts only here, for a process whose own name contains "zoom"; the web
  // patterns above do not include it.
  if (process_name.contains("zoom") && contains_any(title, ZOOM_APP_TITLE_PATTERNS)) return "Zoom";
  if (process_name.contains("slack") && title.contains("huddle")) return "Slack Huddle";
  return std::nullopt;
}

}  // namespace velka::meeting_detector
