// The stand-in build of the application under an X display, against the hosted-service stand-in:
// a page script fills the notes list with 150 notes and scrolls it in WebKitGTK. Only the rows
// near the view are in the document, scrolling to the end reads every page and shows the oldest
// note, and coming back from a note puts the same row at the same place.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "shell/shell_test_support.h"
#include "velka_standin/page_run.h"
#include "velka_standin/standin_service.h"

namespace velka::test {
namespace {

using namespace std::chrono_literals;

constexpr int kNotes = 150;

// Signs in, adds the notes, scrolls the list to its end until the oldest shows, reports what is
// drawn under "end", then opens a note from the middle and comes back, reporting the first row
// on show before and after under "back".
constexpr std::string_view kLongListScript = R"js(
if (window.__VELKA_BRIDGE__ && !window.__velkaLongListCheck) {
  window.__velkaLongListCheck = true;
  (async () => {
    const harness = await import("/gui-harness/upload-harness.js");
    const { serviceClient, until } = harness;
    const go = (path) => {
      history.pushState(null, "", path);
      dispatchEvent(new PopStateEvent("popstate"));
    };
    const area = () => document.querySelector('[data-testid="notes-scroll"]');
    const rows = () => [...document.querySelectorAll("[data-note-id]")];
    const titleOf = (row) => row.querySelector("span.line-clamp-2")?.textContent;
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve)));
    const topRow = () => {
      const top = area().getBoundingClientRect().top;
      const row = rows().find((element) => element.getBoundingClientRect().bottom > top);
      return { id: row.dataset.noteId, below: Math.round(row.getBoundingClientRect().top - top) };
    };
    let reporting = "end";
    try {
      await harness.signInThroughForm("ada@example.com", "correct-horse");
      const { user } = await harness.signIn("ada@example.com", "correct-horse");
      const now = Date.now();
      const { error } = await serviceClient.from("notes").insert(
        Array.from({ length: NOTES }, (_, index) => ({
          user_id: user.id,
          title: "Note " + (index + 1),
          recorded_at: new Date(now - index * 3 * 3600000).toISOString(),
        })));
      if (error) throw error;
      go("/settings");
      await until(() => !area(), "away from the list");
      go("/");
      await until(() => rows().length > 0, "the first rows");
      const oldest = "Note " + NOTES;
      for (let scroll = 0; !rows().some((row) => titleOf(row) === oldest); scroll++) {
        if (scroll === 600) throw new Error("the oldest note never showed");
        area().scrollTop = area().scrollHeight;
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      await frame();
      const drawn = rows();
      await harness.report("end", {
        drawn: drawn.length,
        last: titleOf(drawn[drawn.length - 1]),
        headings: document.querySelectorAll("section h2").length,
        height: area().scrollHeight,
      });

      reporting = "back";
      area().scrollTop = area().scrollHeight / 2;
      await frame();
      await frame();
      const before = topRow();
      go("/notes/" + before.id);
      await until(() => !area(), "the note page");
      history.back();
      await until(() => area() && rows().some((row) => row.dataset.noteId === before.id), "the list again");
      // The cards above the list may still come in: up to 5 s for the row to settle.
      let after = topRow();
      for (let wait = 0; wait < 50 && (after.id !== before.id || after.below !== before.below); wait++) {
        await new Promise((resolve) => setTimeout(resolve, 100));
        after = topRow();
      }
      await harness.report("back", { before, after });
    } catch (error) {
      await harness.report(reporting, harness.failure(error));
    }
  })();
}
)js";

TEST(StandinBuild, DrawsOnlyTheRowsNearTheViewOfALongNotesListInWebKit) {
  auto standin =
      StandinService::start_for(VELKA_STANDIN_EXECUTABLE, VELKA_SOURCE_DIR, {kSeededUser});
  ASSERT_TRUE(standin) << standin.error();
  TempHome home;
  const auto script = with_values(std::string(kLongListScript), {{"NOTES", kNotes}});
  auto app = PageRun::start(VELKA_STANDIN_EXECUTABLE, home.path(), script);
  ASSERT_TRUE(app) << app.error();

  const auto end = app->report("end", 180s);
  ASSERT_TRUE(end) << end.error();
  ASSERT_FALSE(end->contains("error")) << end->dump();
  EXPECT_LT(end->at("drawn").get<int>(), kNotes / 3) << end->dump();
  EXPECT_EQ(end->at("last"), "Note " + std::to_string(kNotes));
  EXPECT_GT(end->at("headings").get<int>(), 0);
  EXPECT_GT(end->at("height").get<int>(), kNotes * 56) << end->dump();

  const auto back = app->report("back", 120s);
  ASSERT_TRUE(back) << back.error();
  ASSERT_FALSE(back->contains("error")) << back->dump();
  EXPECT_EQ(back->at("after"), back->at("before")) << back->dump();
}

}  // namespace
}  // namespace velka::test
