// The GTK backend with real web views under an X display: pages served from the asset table, the
// page bridge's calls and events, windows created by pages, website data and navigation rules.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <thread>

#include "framework_gtk/fixture_app.h"

namespace velka::tests {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Gives each test a data directory of its own. Every call of run() builds a new FixtureApp on that
// same directory, so calling it twice in one test acts as a restart of the application.
class PageBridge : public testing::Test {
 protected:
  // The process id and test name keep test runs at the same time apart. The directory is removed
  // first because a run that was killed may have left one under the same name.
  void SetUp() override {
    data_home_ = fs::temp_directory_path() /
                 fmt::format("velka-gui-{}-{}", getpid(),
                             testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(data_home_);
    fs::create_directories(data_home_);
  }
  void TearDown() override { fs::remove_all(data_home_); }

  // Runs the fixture app with `scenario` once the main page is ready.
  void run(const std::function<void(FixtureApp&, const json& ready)>& scenario) {
    FixtureApp app(data_home_);
    // The lambda runs on the fixture's driver thread. A failed ASSERT leaves only the lambda; the
    // fixture then ends the loop with code 0 as usual, and the failure stays recorded by the test
    // framework.
    const int code = app.run([&](FixtureApp& running) {
      const auto ready = running.reports().take("ready");
      ASSERT_TRUE(ready) << "the main page did not load";
      scenario(running, *ready);
    });
    EXPECT_EQ(code, 0);
  }

  fs::path data_home_;
};

// The key and command are dumped as JSON, which makes them quoted JavaScript strings, while `args`
// is pasted as it is and may be any expression. With "name", "plugin:app|name" and "{}" the script
// is fixture.callAndReport("name", "plugin:app|name", {}). The report is an object with either
// "ok" or "err".
std::string call_script(const std::string& key, const std::string& cmd, const std::string& args) {
  return fmt::format("fixture.callAndReport({}, {}, {})", json(key).dump(), json(cmd).dump(), args);
}

TEST_F(PageBridge, TheMainWindowShowsIndexHtmlFromTheAssetTable) {
  run([](FixtureApp& app, const json& ready) {
    EXPECT_EQ(ready["label"], "main");
    EXPECT_EQ(ready["href"], "velka-app://localhost/index.html");
    EXPECT_EQ(ready["title"], "Bridge fixture");  // and its module script ran
    EXPECT_EQ(ready["secure"], true);
    // The query is the page's velka-window parameter, and this address has none.
    EXPECT_TRUE(ready["query"].is_null());
    EXPECT_EQ(app.app().windows().window_labels(), std::vector<std::string>{"main"});
    EXPECT_EQ(
        app.eval_and_take("main", call_script("version", "plugin:app|version", "{}"), "version"),
        json({{"ok", "0.1.28"}}));
    EXPECT_EQ(app.eval_and_take("main", call_script("name", "plugin:app|name", "{}"), "name"),
              json({{"ok", "velka"}}));
    // The size asked for in fixture_context, 450 by 800, with no window frame counted in.
    EXPECT_EQ(
        app.eval_and_take(
            "main", call_script("size", "plugin:window|inner_size", R"({label: "main"})"), "size"),
        json({{"ok", {{"width", 450}, {"height", 800}}}}));
  });
}

TEST_F(PageBridge, CommandsAnswerJsonAndRawBytes) {
  run([](FixtureApp& app, const json&) {
    // The quotes, the accented letter and U+2028, a line separator that older JavaScript refused
    // inside string literals, would reveal an escaping mistake on the way there or back.
    const json args = {{"text", "h\u00e9llo \"quoted\" \u2028"},
                       {"numbers", {1, 2.5, -3, nullptr}},
                       {"nested", {{"flag", true}}}};
    EXPECT_EQ(app.eval_and_take("main", call_script("echo", "echo", args.dump()), "echo"),
              json({{"ok", args}}));

    // The values include 0 and bytes from 128 up, which would be damaged if the body were treated
    // as text anywhere.
    EXPECT_EQ(app.eval_and_take(
                  "main",
                  call_script("bytes", "reverse_bytes", "new Uint8Array([0, 1, 2, 127, 128, 255])"),
                  "bytes"),
              json({{"ok", {{"bytes", {255, 128, 127, 2, 1, 0}}}}}));

    // A larger body, given as an ArrayBuffer, comes back as an ArrayBuffer.
    const auto big = app.eval_and_take("main", R"(
      (async () => {
        const sent = new Uint8Array(300000).map((_, i) => (i * 7) % 251);
        const back = new Uint8Array(await __VELKA_BRIDGE__.invoke("reverse_bytes", sent.buffer));
        let same = back.length === sent.length;
        for (let i = 0; same && i < sent.length; i++) same = back[i] === sent[sent.length - 1 - i];
        fixture.report("big", { length: back.length, same });
      })())",
                                       "big");
    // The page compares the bytes itself and reports only the outcome. The pattern repeats every
    // 251 bytes and the answer is reversed, so back[0] must equal the last byte sent, 299999 * 7 %
    // 251 = 127.
    EXPECT_EQ(big, json({{"length", 300000}, {"same", true}}));

    // A bytes answer waits under a name only the bridge learns, and is handed over once: a page
    // that asks for a parcel by another name gets nothing.
    const auto guessed = app.eval_and_take("main", R"(
      (async () => {
        await __VELKA_BRIDGE__.invoke("reverse_bytes", new Uint8Array([1, 2, 3]).buffer);
        const outcome = await fetch("/__velka/parcel/00000000000000000000000000000000").then(
          (response) => response.status, () => "refused");
        fixture.report("guessed", outcome);
      })())",
                                           "guessed");
    // The script reports "refused" only when fetch itself fails; an answer of any status would
    // have reported a number.
    EXPECT_EQ(guessed, json("refused"));
  });
}

TEST_F(PageBridge, UnknownAndRefusedCommandsRejectWithTheirTexts) {
  run([](FixtureApp& app, const json&) {
    // The fixture's handler returns false for this name, and the page gets the error as a rejected
    // call.
    EXPECT_EQ(app.eval_and_take("main", call_script("unknown", "no_such_command", "{}"), "unknown"),
              json({{"err", "Command no_such_command not found"}}));
    // Here the name is not the trouble: the access table does not allow the command, and the text
    // says so.
    EXPECT_EQ(
        app.eval_and_take(
            "main", call_script("refused", "plugin:opener|open_path", R"({path: "/etc/passwd"})"),
            "refused"),
        json({{"err", "Command plugin:opener|open_path not allowed by ACL"}}));
    // This command is allowed and fails later, when its label matches no window.
    EXPECT_EQ(
        app.eval_and_take(
            "main", call_script("no-label", "plugin:window|is_visible", R"({label: "nowhere"})"),
            "no-label"),
        json({{"err", "window `nowhere` not found"}}));
  });
}

// A call nested deeper than the bridge takes (here 10,000 levels, about as deep as the page's own
// JSON.stringify goes) is refused before its arguments are copied, and the application goes on
// answering.
TEST_F(PageBridge, ACallNestedTooDeeplyIsRefused) {
  run([](FixtureApp& app, const json&) {
    EXPECT_EQ(app.eval_and_take("main", R"(
      let deep = 0;
      for (let i = 0; i < 10000; i++) deep = [deep];
      fixture.callAndReport("deep", "echo", { deep });)",
                                "deep"),
              json({{"err", "the call's JSON is nested deeper than 64 levels"}}));
    // A shallow call sent after the refused one still gets its answer.
    EXPECT_EQ(app.eval_and_take("main", call_script("after", "echo", "{a: [[[1]]]}"), "after"),
              json({{"ok", {{"a", {{{1}}}}}}}));
  });
}

TEST_F(PageBridge, CallsWithoutTheBridgesTokenAreDropped) {
  run([](FixtureApp& app, const json&) {
    // Posts straight to the message handler in the form of a call, but with no token. The second
    // report goes through the fixture and marks the point by which the first would have been
    // handled.
    const auto after = app.eval_and_take("main", R"(
      window.webkit.messageHandlers.velkaBridge.postMessage(JSON.stringify({
        id: "forged", cmd: "report", args: { key: "forged", value: "1" } }));
      fixture.report("after", "done");)",
                                         "after");
    EXPECT_EQ(after, json("done"));
    // Calls are handled in order, so the forged one would have been reported by now.
    EXPECT_FALSE(app.reports().take("forged", std::chrono::seconds(0)));
  });
}

TEST_F(PageBridge, EventsFromNativeCodeReachThePagesThatListen) {
  run([](FixtureApp& app, const json&) {
    // Reports only when both listeners are registered; an event emitted before that could be
    // missed.
    app.eval_and_take("main",
                      R"(Promise.all([fixture.listen("velka:test:native", "native"),
                                      fixture.listen("velka:test:marker", "marker")])
                           .then(() => fixture.report("listening", true)))",
                      "listening");
    // The payload is JSON text, not a plain string, and reaches the listener parsed.
    app.app().emit("velka:test:native", R"({"n":1,"text":"a\"b"})");
    EXPECT_EQ(app.reports().take("native"),
              json({{"event", "velka:test:native"}, {"payload", {{"n", 1}, {"text", "a\"b"}}}}));

    app.eval_and_take("main",
                      R"(fixture.unlisteners.get("velka:test:native")();
                         fixture.report("unlistened", true))",
                      "unlistened");
    app.app().emit("velka:test:native", "2");
    // The marker is sent after the event that nobody should hear. Once it has arrived, an earlier
    // delivery would already be in the reports, so the last check need not wait.
    app.app().emit_to("main", "velka:test:marker", "3");
    EXPECT_EQ(app.reports().take("marker"), json({{"event", "velka:test:marker"}, {"payload", 3}}));
    EXPECT_FALSE(app.reports().take("native", std::chrono::seconds(0)));
  });
}

// Follows one page's listeners through registration, delivery and a reload, asking the backend
// directly which events the page is listed for.
TEST_F(PageBridge, EachPageIsSentOnlyTheEventsItListensTo) {
  run([](FixtureApp& app, const json&) {
    constexpr auto kPcm = "velka:recording:pcm-frame";
    EXPECT_EQ(app.backend().page_listens("main", kPcm), false);
    app.eval_and_take("main",
                      R"(fixture.listen("velka:recording:pcm-frame", "pcm")
                           .then(() => fixture.report("listening", true)))",
                      "listening");
    EXPECT_EQ(app.backend().page_listens("main", kPcm), true);
    app.app().emit(kPcm, "[0.25,-0.5]");
    EXPECT_EQ(app.reports().take("pcm"), json({{"event", kPcm}, {"payload", {0.25, -0.5}}}));

    // A page that listens hears that its window moved.
    app.eval_and_take("main",
                      R"(fixture.listen("window://moved", "moved")
                           .then(() => fixture.report("listening", true)))",
                      "listening");
    // The key "listening" can be used again above because taking a report removes it.
    ASSERT_TRUE(app.app().windows().set_position("main", {120, 70}));
    std::optional<json> moved;
    // The window may report other positions on its way, so reports are taken and dropped until one
    // says (120, 70). If none does, take() runs out of time and leaves `moved` empty, which ends
    // the loop and fails the check below.
    while ((moved = app.reports().take("moved")) &&
           (*moved)["payload"] != json({{"x", 120}, {"y", 70}})) {
    }
    EXPECT_TRUE(moved) << "no move to (120, 70) was reported";

    // A new document starts without listeners.
    app.backend().evaluate_script("main", "location.reload()");
    // Waits for the new document's own report, as the first page's was already taken by run().
    // Asking sooner could still find the old document's listeners.
    ASSERT_TRUE(app.reports().take("ready"));
    EXPECT_EQ(app.backend().page_listens("main", kPcm), false);
    EXPECT_FALSE(app.backend().page_listens("nowhere", kPcm));
  });
}

TEST_F(PageBridge, PagesCreateWindowsAndTalkToEachOther) {
  run([](FixtureApp& app, const json&) {
    // Kept as a string because the same script is run again below to provoke the duplicate label.
    const std::string create = call_script("created", "plugin:webview|create_webview_window", R"({
      options: { label: "meeting-toast-t1", url: "index.html?velka-window=meeting-toast",
                 title: "", width: 360, height: 140, decorations: false, transparent: true,
                 resizable: false, alwaysOnTop: true, skipTaskbar: true, focus: false,
                 shadow: false, visibleOnAllWorkspaces: true } })");
    EXPECT_EQ(app.eval_and_take("main", create, "created"), json({{"ok", nullptr}}));
    // The main page's "ready" was taken before the scenario began, so the next one comes from the
    // new window.
    const auto toast = app.reports().take("ready");
    ASSERT_TRUE(toast);
    EXPECT_EQ((*toast)["label"], "meeting-toast-t1");
    EXPECT_EQ((*toast)["query"], "meeting-toast");
    // Labels identify windows, so a second one with the same label is refused and the first stays
    // as it is.
    EXPECT_EQ(app.eval_and_take("main", create, "created"),
              json({{"err", "a window with label `meeting-toast-t1` already exists"}}));

    // From the main window to the toast only, and from the toast to every window.
    app.eval_and_take("meeting-toast-t1",
                      R"(fixture.listen("velka:toast:hello", "toast-heard")
                           .then(() => fixture.report("toast-listening", true)))",
                      "toast-listening");
    app.eval_and_take("main",
                      R"(fixture.listen("velka:toast:reply", "main-heard")
                           .then(() => fixture.report("main-listening", true)))",
                      "main-listening");
    app.backend().evaluate_script("main", R"(__VELKA_BRIDGE__.invoke("plugin:event|emit_to",
                     { target: "meeting-toast-t1", event: "velka:toast:hello", payload: { id: 7 } }))");
    // Only the toast registered this listener, under its own key, so the report shows that the
    // event crossed from one window to the other.
    EXPECT_EQ(app.reports().take("toast-heard"),
              json({{"event", "velka:toast:hello"}, {"payload", {{"id", 7}}}}));
    app.backend().evaluate_script("meeting-toast-t1",
                                  R"(__VELKA_BRIDGE__.invoke("plugin:event|emit",
                                 { event: "velka:toast:reply", payload: "accepted" }))");
    EXPECT_EQ(app.reports().take("main-heard"),
              json({{"event", "velka:toast:reply"}, {"payload", "accepted"}}));

    // A toast closes itself; the main window's close is kept open by the policy.
    app.backend().evaluate_script("meeting-toast-t1",
                                  R"(__VELKA_BRIDGE__.invoke("plugin:window|close",
                                       { label: "meeting-toast-t1" }))");
    // Closing finishes some time after the call, so this polls for up to 100 * 50 ms = 5 s. If the
    // window is still there, the list of windows below fails the test.
    for (int i = 0; i < 100 && app.app().has_window("meeting-toast-t1"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(
        app.eval_and_take("main", call_script("all", "plugin:window|get_all_windows", "{}"), "all"),
        json({{"ok", {"main"}}}));
    // The call succeeds although the window stays: it only asks for a close, and the policy
    // decides afterwards.
    EXPECT_EQ(app.eval_and_take(
                  "main", call_script("close-main", "plugin:window|close", R"({label: "main"})"),
                  "close-main"),
              json({{"ok", nullptr}}));
    // The refusal is recorded on the event loop's thread, possibly after the answer above has
    // come, hence the polling.
    for (int i = 0; i < 100 && app.kept_open().empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(app.kept_open(), std::vector<std::string>{"main"});
    EXPECT_TRUE(app.app().has_window("main"));
  });
}

TEST_F(PageBridge, TheMainWindowKeepsItsMinimumSize) {
  run([](FixtureApp& app, const json&) {
    // The sizes are strings because they are pasted into the script. Doubled braces are how fmt
    // writes a single one, so "200" and "100" give value: { width: 200, height: 100 }.
    const auto size_after = [&](const std::string& width, const std::string& height) {
      app.backend().evaluate_script("main",
                                    fmt::format(R"(__VELKA_BRIDGE__.invoke("plugin:window|set_size",
                                   {{ label: "main", value: {{ width: {}, height: {} }} }}))",
                                                width, height));
      json size;
      for (int i = 0; i < 40; ++i) {  // the window manager's answer arrives asynchronously
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        size = *app.eval_and_take("main", call_script("size", "plugin:window|inner_size", "{}"),
                                  "size");
        if (size["ok"]["width"] != 450) break;
      }
      return size["ok"];
    };
    // Both sides are below the minimum set in fixture_context, so 200 by 100 comes out as 320 by
    // 400.
    EXPECT_EQ(size_after("200", "100"), json({{"width", 320}, {"height", 400}}));
    // Above the minimum on both sides, so the size is taken as asked.
    EXPECT_EQ(size_after("500", "640"), json({{"width", 500}, {"height", 640}}));
  });
}

TEST_F(PageBridge, LocalStorageSurvivesARestart) {
  std::random_device random;
  // A random value cannot be confused with one left by an earlier run. It is padded to eight hex
  // digits: 42 gives "kept-0000002a".
  const std::string value = fmt::format("kept-{:08x}", random());
  run([&](FixtureApp& app, const json& ready) {
    // The directory is new, so nothing may be stored yet; otherwise the second run would prove
    // nothing.
    EXPECT_TRUE(ready["stored"].is_null());
    app.eval_and_take("main",
                      fmt::format(R"(localStorage.setItem("velka_fixture", {});
                                     fixture.report("stored", true))",
                                  json(value).dump()),
                      "stored");
  });
  // The folder is named after the identifier in fixture_context, below the XDG_DATA_HOME that the
  // fixture sets.
  EXPECT_TRUE(fs::exists(data_home_ / "com.quillmoor.velka-gui-test" / "webview"));
  // The first application has been destroyed by now, so the value can only have come from disk.
  run([&](FixtureApp&, const json& ready) { EXPECT_EQ(ready["stored"], value); });
}

TEST_F(PageBridge, PagesNeverLeaveTheApplicationsOrigin) {
  run([](FixtureApp& app, const json&) {
    // The script waits 500 ms to give the navigation time to happen. Had the page left, its timer
    // would be gone or would report another address.
    const auto after = app.eval_and_take("main", R"(
      location.href = "https://example.com/elsewhere";
      setTimeout(() => fixture.report("after", location.href), 500);)",
                                         "after");
    EXPECT_EQ(after, json("velka-app://localhost/index.html"));

    // Links that open a new window go to the URL opener instead.
    app.eval_and_take("main", R"(
      window.open("https://example.com/popup");
      document.getElementById("external").click();
      fixture.report("opened", true);)",
                      "opened");
    // Links are recorded on the event loop's thread, so both are awaited, for up to 5 s.
    for (int i = 0; i < 100 && app.opened_links().size() < 2; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const auto links = app.opened_links();
    // Must stop the test on a mismatch, since the lines below index into the list.
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].label, "main");
    EXPECT_EQ(links[0].url, "https://example.com/popup");
    // This address comes from the page's "external" link, which was clicked after the popup call
    // and so is second.
    EXPECT_EQ(links[1].url, "https://example.com/from-link");

    // The bridge lives in the top frame only.
    EXPECT_EQ(app.eval_and_take("main", R"(
      const frame = document.createElement("iframe");
      frame.onload = () => fixture.report("frame", typeof frame.contentWindow.__VELKA_BRIDGE__);
      frame.src = "/framed";
      document.body.append(frame);)",
                                "frame"),
              json("undefined"));

    // Pages of the origin itself load as usual.
    app.backend().evaluate_script("main", R"(location.href = "/notes/42?velka-window=info-toast")");
    // Sent by the document loaded at the new address, which shows that a path other than
    // index.html also brings up a working page with its query intact.
    const auto reloaded = app.reports().take("ready");
    ASSERT_TRUE(reloaded);
    EXPECT_EQ((*reloaded)["href"], "velka-app://localhost/notes/42?velka-window=info-toast");
    EXPECT_EQ((*reloaded)["query"], "info-toast");
  });
}

}  // namespace
}  // namespace velka::tests
