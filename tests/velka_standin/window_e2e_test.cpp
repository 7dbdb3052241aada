// The stand-in build's main window as its user sees it, under an X display against the
// hosted-service stand-in: "Download Audio" saves the note's audio where the save dialog answers;
// "Copy formatted", clicked with the pointer, leaves HTML and markdown on the X clipboard; every
// main page in English and Japanese draws each of its characters with a glyph and shows no broken
// image, in the page and on a screenshot of the window; a new recording indicator opens clear of
// the main window.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <thread>

#include "shell/shell_test_support.h"
#include "velka_standin/desktop_client.h"
#include "velka_standin/page_run.h"
#include "velka_standin/standin_service.h"

namespace velka::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// What every script of this file starts with: the harnesses, the report that stops the script
// from being run again, the sign-in through the page's form, the window at its page tests' size
// and "What's New" closed.
constexpr std::string_view kSignedIn = R"js(
if (window.__VELKA_BRIDGE__ && !window.__velkaWindowCheck) {
  window.__velkaWindowCheck = true;
  (async () => {
    const harness = await import("/gui-harness/upload-harness.js");
    const view = await import("/gui-harness/window-harness.js");
    const { serviceClient, until, button, report } = harness;
    const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
    try {
      await report("started", true);
      await harness.signInThroughForm(EMAIL, PASSWORD);
      await view.sizeMainWindow(450, 900);
      // A new profile is greeted by "What's New" over the page; the user closes it.
      const greeting = await until(() => document.querySelector('[role="dialog"]'), "What's New");
      greeting.querySelector('button[aria-label="Close"]').click();
      await until(() => !document.querySelector('[role="dialog"]'), "What's New closed");
      BODY
    } catch (error) {
      await report("failed", harness.failure(error));
    }
  })();
}
)js";

// Uploads the Ogg file, makes a note of it and picks "Download Audio" in the note's menu.
constexpr std::string_view kDownloadBody = R"js(
      const { user } = await harness.signIn(EMAIL, PASSWORD);
      const objectPath = user.id + "/window-download/recording.ogg";
      await harness.uploadFileResumable(OGG_PATH, OGG_SIZE, objectPath, "audio/ogg", () => {});
      const { data, error } = await serviceClient.functions.invoke("create-note-from-upload", {
        body: { storagePath: objectPath, source: "upload", durationSec: 2, fileSizeBytes: OGG_SIZE,
                mimeType: "audio/ogg", recordedAt: new Date().toISOString(), createdVia: "desktop" },
      });
      if (error) throw error;
      view.go("/notes/" + data.noteId);
      (await until(() => button("Note menu"), "the note menu")).click();
      const item = await until(() => [...document.querySelectorAll('[role="menuitem"]')]
        .find((candidate) => candidate.textContent.trim() === "Download Audio"), "Download Audio");
      item.click();
      await report("download", { picked: true });
)js";

// Asks the chat a question and reports where its answer's "Copy formatted" is on the screen,
// then whether the page says "Copied" after the click.
constexpr std::string_view kCopyBody = R"js(
      view.go("/chat");
      const composer = await until(
        () => document.querySelector('textarea[aria-label^="Ask Velka"]'), "the composer");
      Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, "value").set
        .call(composer, "Format this");
      composer.dispatchEvent(new Event("input", { bubbles: true }));
      (await until(() => { const send = button("Send"); return send && !send.disabled && send; },
                   "Send")).click();
      await until(() => document.querySelector('[data-role="assistant"][data-status="complete"]'),
                  "the answer");
      const copy = await until(() => button("Copy formatted"), "Copy formatted");
      copy.scrollIntoView({ block: "center" });
      const box = copy.getBoundingClientRect();
      await report("copy-button", await view.onScreen(box.x + box.width / 2, box.y + box.height / 2));
      await until(() => button("Copied"), "Copied");
      await report("copied", true);
)js";

// Visits every main page in English, then in Japanese (chosen on the settings page); on each it
// checks the glyphs and images, shows a probe (a CJK character of the page, or a known one, beside
// a character no font has, black on white) and waits until the test has taken its screenshot.
constexpr std::string_view kPagesBody = R"js(
      const pages = [["/", "NotesListPage"], ["/shared", "SharedNotesPage"], ["/chat", "ChatPage"],
                     ["/actions", "ActionsPage"], ["/templates", "TemplatesPage"],
                     ["/settings/developers", "DevelopersPage"], ["/settings", "SettingsPage"],
                     ["/integrations", "IntegrationsPage"]];
      const cjk = /[\p{Script=Han}\p{Script=Hiragana}\p{Script=Katakana}]/u;
      const shot = async (index) => {
        const marker = SHOTS + "/" + index + ".done";
        while (!(await __VELKA_BRIDGE__.invoke("recording_file_size", { path: marker })
                 .then(() => true, () => false))) await sleep(100);
      };
      const probe = (sample) => {
        const holder = document.createElement("div");
        holder.style.cssText = "position:fixed;left:0;top:0;z-index:2147483647;display:flex;" +
          "background:#fff;color:#000;font-size:28px;line-height:40px";
        holder.style.fontFamily = getComputedStyle(document.body).fontFamily;
        for (const character of [sample, view.LACKING]) {
          const cell = document.createElement("span");
          cell.style.cssText = "display:inline-block;width:40px;height:40px;text-align:center";
          cell.textContent = character;
          holder.append(cell);
        }
        document.body.append(holder);
        return holder;
      };
      let index = 0;
      for (const language of ["en", "ja"]) {
        if (language === "ja") {
          view.go("/settings");
          await until(() => document.querySelector('[data-page="SettingsPage"]'), "the settings");
          (await until(() => button("System (device)") || button("English"), "the picker")).click();
          (await until(() => button("日本語"), "日本語")).click();
          await until(() => document.documentElement.lang === "ja", "Japanese");
        }
        for (const [path, name] of pages) {
          view.go(path);
          await until(() => document.querySelector('[data-page="' + name + '"]'), name);
          await until(() => [...document.images].every((image) => image.complete), "the images");
          await document.fonts.ready;
          const glyphs = view.checkGlyphs();
          // A failed image is replaced by its fallback once its error event has been handled.
          await until(() => view.brokenImages().length === 0, "no broken image", 5000)
            .catch(() => undefined);
          const broken = view.brokenImages();
          const text = document.querySelector('[data-page="' + name + '"]').innerText;
          const sample = [...text].find((character) => cjk.test(character)) ?? "語";
          const holder = probe(sample);
          // Drawn on the screen by the second frame after it was added.
          for (let frame = 0; frame < 2; frame += 1) {
            await new Promise((resolve) => requestAnimationFrame(resolve));
          }
          // In the window's pixels: the test display's scale is 1.
          const cells = [...holder.children].map((cell) => cell.getBoundingClientRect());
          const origin = await view.onScreen(0, 0);
          index += 1;
          await report("page", {
            language, page: name, shot: index, sample, missing: glyphs.missing,
            checked: glyphs.checked, markIsShared: glyphs.markIsShared, broken,
            fallbacks: document.querySelectorAll("[data-icon-fallback]").length,
            cells: cells.map((cell) => ({ x: cell.x, y: cell.y, width: cell.width,
                                          height: cell.height })),
            window: { x: origin.x, y: origin.y, width: innerWidth, height: innerHeight },
          });
          await shot(index);
          holder.remove();
        }
      }
      await report("pages", { done: index });
)js";

// Moves the main window to the screen's top right corner, opens the recording indicator through
// its launcher and reports both windows' positions.
constexpr std::string_view kIndicatorBody = R"js(
      const screen = await __VELKA_BRIDGE__.invoke("plugin:window|primary_monitor", { label: "main" });
      const right = screen.size.width - 450;
      await __VELKA_BRIDGE__.invoke("plugin:window|set_position",
                                    { label: "main", value: { x: right, y: 0 } });
      while ((await __VELKA_BRIDGE__.invoke("plugin:window|outer_position", { label: "main" })).x
             !== right) await sleep(100);
      await view.showRecordingIndicator();
      let placed = null;
      while (!placed) {
        placed = await view.windowPositions().catch(() => null);
        if (!placed) await sleep(100);
      }
      await report("indicator", { ...placed, screen: screen.size });
)js";

std::string script(std::string_view body, const std::map<std::string, json>& values) {
  std::string text(kSignedIn);
  text.replace(text.find("BODY"), 4, body);
  auto all = values;
  all.emplace("EMAIL", kSeededEmail);
  all.emplace("PASSWORD", kSeededPassword);
  return with_values(std::move(text), all);
}

// The stand-in and the app with `body` as its script, in a home of its own.
struct WindowRun {
  TempHome home;
  std::optional<StandinService> standin;
  std::optional<PageRun> app;

  fs::path recordings() const { return home.path() / "data/com.quillmoor.velka/recordings"; }

  // Starts the stand-in; a failure is a fatal test failure.
  void start_service() {
    auto service =
        StandinService::start_for(VELKA_STANDIN_EXECUTABLE, VELKA_SOURCE_DIR, {kSeededUser});
    ASSERT_TRUE(service) << service.error();
    standin.emplace(std::move(*service));
  }

  // Starts the app with `body` as its script, filled in with `values`, and `arguments`; a failure
  // is a fatal test failure.
  void start_app(std::string_view body, const std::map<std::string, json>& values = {},
                 const std::vector<std::string>& arguments = {}) {
    auto run =
        PageRun::start(VELKA_STANDIN_EXECUTABLE, home.path(), script(body, values), arguments);
    ASSERT_TRUE(run) << run.error();
    app.emplace(std::move(*run));
  }

  // Both.
  void start(std::string_view body, const std::map<std::string, json>& values = {},
             const std::vector<std::string>& arguments = {}) {
    start_service();
    if (!::testing::Test::HasFatalFailure()) start_app(body, values, arguments);
  }

  // The report under `key`; a failed script's report, or none, is a fatal test failure.
  json report(const std::string& key, std::chrono::seconds timeout = 120s) {
    auto value = app->report(key, timeout);
    EXPECT_TRUE(value) << value.error();
    if (!value) return nullptr;
    EXPECT_FALSE(value->is_object() && value->contains("error")) << key << ": " << value->dump();
    return *value;
  }
};

// Runs `command` and answers its standard output, or nothing when it fails.
std::optional<std::string> output_of(const std::string& command) {
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string text;
  char buffer[65536];
  for (std::size_t read = 0; (read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    text.append(buffer, read);
  }
  return ::pclose(pipe) == 0 ? std::optional(text) : std::nullopt;
}

// The pixels of a rectangle of `png`, black (true) where darker than mid-grey.
struct Ink {
  int width = 0;
  int height = 0;
  std::vector<bool> dark;
  int count() const { return static_cast<int>(std::ranges::count(dark, true)); }
};

std::optional<Ink> ink_of(const fs::path& png, const json& cell) {
  const int width = static_cast<int>(cell.at("width").get<double>());
  const int height = static_cast<int>(cell.at("height").get<double>());
  const auto pgm = output_of(fmt::format(
      "convert '{}' -crop {}x{}+{}+{} +repage -colorspace Gray -depth 8 -threshold 50% pgm:-",
      png.string(), width, height, static_cast<int>(cell.at("x").get<double>()),
      static_cast<int>(cell.at("y").get<double>())));
  if (!pgm) return std::nullopt;
  // "P5\nW H\n255\n" and the bytes.
  int shown_width = 0;
  int shown_height = 0;
  int header = 0;
  if (std::sscanf(pgm->c_str(), "P5 %d %d 255%n", &shown_width, &shown_height, &header) != 2) {
    return std::nullopt;
  }
  const std::size_t start = static_cast<std::size_t>(header) + 1;
  const std::size_t size = static_cast<std::size_t>(shown_width) * shown_height;
  if (pgm->size() < start + size) return std::nullopt;
  Ink ink{shown_width, shown_height, {}};
  for (std::size_t at = 0; at < size; ++at) ink.dark.push_back((*pgm)[start + at] == 0);
  return ink;
}

// More dark pixels than a cell of the probe has before its character is drawn.
constexpr int kInkedPixels = 20;

// How many pixels two cells differ in.
int difference(const Ink& a, const Ink& b) {
  int differing = 0;
  for (std::size_t at = 0; at < std::min(a.dark.size(), b.dark.size()); ++at) {
    differing += a.dark[at] != b.dark[at];
  }
  return differing;
}

TEST(StandinWindow, DownloadAudioSavesTheNoteAudioWhereTheSaveDialogAnswers) {
  WindowRun run;
  fs::create_directories(run.recordings());
  // Not named as a take: the start-up sweep removes take files that no pending recording names.
  const fs::path ogg = run.recordings() / "window-note.ogg";
  const std::string command = fmt::format(
      "ffmpeg -hide_banner -loglevel error -y -f lavfi -i sine=frequency=440:duration=2 -ac 1 "
      "-c:a libopus -b:a 32k '{}'",
      ogg.string());
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string sent = read_bytes(ogg);
  const fs::path saved = run.home.path() / "Saved audio.ogg";
  run.start(kDownloadBody, {{"OGG_PATH", ogg.string()}, {"OGG_SIZE", sent.size()}},
            {"--save-dialog-answer", saved.string()});
  if (HasFatalFailure()) return;

  const json picked = run.report("download");
  ASSERT_EQ(picked, json({{"picked", true}}));
  // The download runs after the pick: the file is there once the page has fetched and written it.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < deadline &&
         !(fs::exists(saved) && read_bytes(saved) == sent)) {
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(fs::exists(saved)) << run.app->process().transcript();
  const std::string bytes = read_bytes(saved);
  EXPECT_EQ(bytes.size(), sent.size());
  EXPECT_TRUE(bytes == sent) << "the saved file differs from the note's audio";
  EXPECT_EQ(bytes.substr(0, 4), "OggS");
}

TEST(StandinWindow, CopyFormattedLeavesHtmlAndMarkdownOnTheClipboard) {
  WindowRun run;
  run.start(kCopyBody);
  if (HasFatalFailure()) return;

  const json button = run.report("copy-button");
  ASSERT_TRUE(button.is_object()) << button.dump();
  const auto clicked = click_at(button.at("x").get<int>(), button.at("y").get<int>());
  ASSERT_TRUE(clicked) << clicked.error();
  ASSERT_EQ(run.report("copied", 30s), json(true));

  const auto read = read_clipboard();
  ASSERT_TRUE(read) << read.error();
  const ClipboardContents& clipboard = *read;
  EXPECT_EQ(clipboard.text,
            "**Answer** to: Format this\n\n- First point\n- Second point with `code`\n\nDone.");
  EXPECT_NE(clipboard.html.find("<strong>Answer</strong>"), std::string::npos) << clipboard.html;
  EXPECT_NE(clipboard.html.find("<li>First point</li>"), std::string::npos) << clipboard.html;
}

TEST(StandinWindow, MainPagesDrawEveryCharacterInEnglishAndJapaneseWithoutBrokenImages) {
  WindowRun run;
  fs::create_directories(run.recordings());
  // The service has the icons of two integrations; Slack's is missing and falls back.
  const std::string png = read_bytes(fs::path(VELKA_SOURCE_DIR) / "web/public/logo.png");
  run.start_service();
  if (HasFatalFailure()) return;
  for (const char* icon : {"notion-icon.png", "obsidian-icon.png"}) {
    const auto put =
        run.standin->control_send("PUT", std::string("/objects/icons/") + icon, png, "image/png");
    ASSERT_TRUE(put) << put.error();
  }
  run.start_app(kPagesBody, {{"SHOTS", run.recordings().string()}});
  if (HasFatalFailure()) return;

  const fs::path shots = run.home.path() / "screenshots";
  fs::create_directories(shots);
  for (int index = 1; index <= 16; ++index) {
    const json page = run.report("page");
    ASSERT_TRUE(page.is_object()) << page.dump();
    ASSERT_EQ(page.at("shot"), index);
    const std::string name = fmt::format("{}-{}", page.at("language").get<std::string>(),
                                         page.at("page").get<std::string>());
    EXPECT_TRUE(page.at("markIsShared").get<bool>()) << name;
    EXPECT_GT(page.at("checked").get<int>(), 10) << name;
    EXPECT_EQ(page.at("missing"), json::array()) << name;
    EXPECT_EQ(page.at("broken"), json::array()) << name;
    // Slack's icon is the one the service lacks.
    EXPECT_EQ(page.at("fallbacks"), page.at("page") == "IntegrationsPage" ? 1 : 0) << name;

    const json& window = page.at("window");
    EXPECT_EQ(window.at("width"), 450) << name;
    EXPECT_EQ(window.at("height"), 900) << name;
    const fs::path shot = shots / (name + ".png");
    const auto screenshot =
        fmt::format("import -silent -window root -crop {}x{}+{}+{} +repage '{}'",
                    window.at("width").get<int>(), window.at("height").get<int>(),
                    window.at("x").get<int>(), window.at("y").get<int>(), shot.string());
    // The screen shows the probe a moment after the page has drawn it: shots are taken until
    // its known character shows ink, as a user looks until the page has settled.
    std::optional<Ink> sample;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    do {
      ASSERT_TRUE(output_of(screenshot)) << screenshot;
      sample = ink_of(shot, page.at("cells").at(0));
    } while ((!sample || sample->count() <= kInkedPixels) &&
             std::chrono::steady_clock::now() < deadline);
    const auto lacking = ink_of(shot, page.at("cells").at(1));
    ASSERT_TRUE(sample && lacking) << shot;
    EXPECT_GT(sample->count(), kInkedPixels) << name << " " << page.at("sample");
    // The known character must not draw as the mark of a character no font has.
    EXPECT_GT(difference(*sample, *lacking), sample->count() / 4)
        << name << ": " << page.at("sample") << " draws as the missing-glyph mark in " << shot;
    write_bytes(run.recordings() / fmt::format("{}.done", index), "");
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(run.report("pages"), json({{"done", 16}}));
}

TEST(StandinWindow, ANewRecordingIndicatorOpensClearOfTheMainWindow) {
  WindowRun run;
  run.start(kIndicatorBody);
  if (HasFatalFailure()) return;

  const json placed = run.report("indicator");
  ASSERT_TRUE(placed.is_object()) << placed.dump();
  const int screen_width = placed.at("screen").at("width");
  const int screen_height = placed.at("screen").at("height");
  const json& main = placed.at("main");
  const json& indicator = placed.at("indicator");
  EXPECT_EQ(main.at("x"), screen_width - 450);
  // The top right corner is under the main window: the nearest free corner is the bottom right.
  EXPECT_EQ(indicator.at("x"), screen_width - 200 - 24);
  EXPECT_EQ(indicator.at("y"), screen_height - 44 - 56);
}

}  // namespace
}  // namespace velka::test
