// The names by which the probe recognises meeting applications, browsers and dictation tools, and
// the window titles that name a web meeting. Process names are compared lower-cased and without
// an ".exe" ending (see process_table.h); a name matches an entry when it contains it.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace velka::meeting_detector {

enum class SessionKind { Other, Dictation, Meeting, Browser };

// "other", "dictation", "meeting", "browser".
std::string_view kind_label(SessionKind kind);

inline constexpr std::array<std::string_view, 1> OWN_PROCESS_NAMES = {"velka"};

inline constexpr std::array<std::string_view, 11> DICTATION_PROCESS_NAMES = {
    "wispr",  "superwhisper",  "whisper",     "voiceink",      "talon",    "natspeak",
    "dragon", "textinputhost", "voiceaccess", "speechruntime", "dictation"};

inline constexpr std::array<std::string_view, 18> MEETING_PROCESS_NAMES = {"zoom",
                                                                           "cpthost",
                                                                           "airhost",
                                                                           "teams",
                                                                           "msteams",
                                                                           "webex",
                                                                           "ciscocollabhost",
                                                                           "atmgr",
                                                                           "slack",
                                                                           "discord",
                                                                           "whatsapp",
                                                                           "skype",
                                                                           "ringcentral",
                                                                           "whereby",
                                                                           "bluejeans",
                                                                           "gotomeeting",
                                                                           "g2m",
                                                                           "phoneexperiencehost"};

inline constexpr std::array<std::string_view, 7> BROWSER_PROCESS_NAMES = {
    "chrome", "msedge", "firefox", "brave", "opera", "vivaldi", "chromium"};
// Browsers whose short names only count when the whole name is theirs.
inline constexpr std::array<std::string_view, 2> kBrowserWholeNames = {"arc", "dia"};

// Helper processes of web-view runtimes, named after the application that hosts them: the Edge
// WebView2 runtime, and on Linux WebKitGTK's web and GPU processes and Qt WebEngine's.
inline constexpr std::array<std::string_view, 4> kWebViewHostNames = {
    "msedgewebview2", "webkitwebprocess", "webkitgpuprocess", "qtwebengineprocess"};

inline constexpr std::array<std::string_view, 8> MEET_TITLE_PATTERNS = {
    "google meet",  "meet.google.com", " - meet",     "meet -",
    " \u2013 meet", "meet \u2013",     "meet \u2014", " \u2014 meet"};
inline constexpr std::array<std::string_view, 2> TEAMS_TITLE_PATTERNS = {"teams.microsoft.com",
                                                                         " | microsoft teams"};
inline constexpr std::array<std::string_view, 2> ZOOM_WEB_TITLE_PATTERNS = {"app.zoom.us/",
                                                                            "zoom meeting"};
inline constexpr std::array<std::string_view, 2> ZOOM_APP_TITLE_PATTERNS = {"zoom meeting",
                                                                            "zoom webinar"};

// Classifies a session's process name; the first table that matches wins, in the order own
// names, dictation tools, meeting applications, browsers.
SessionKind classify_process(std::string_view name);

// The display name of a meeting application ("Zoom", "Microsoft Teams", ...). Every name of the
// Meeting class has one; any other name gives an empty text.
std::string_view meeting_app_display_name(std::string_view name);

bool is_webview_host(std::string_view name);

// The web meeting that a window names: from a browser's window titled like Google Meet,
// Microsoft Teams or the Zoom web client, from a Zoom window titled like a meeting or webinar,
// from a Slack window about a huddle. `title` is lower-cased.
std::optional<std::string_view> meeting_named_by_window(std::string_view process_name,
                                                        std::string_view title);

}  // namespace velka::meeting_detector
