// The note page's template drawer against the hosted-service stand-in in headless Chromium, at the
// main window's size and wide, for a new user without templates of their own: the built-in
// templates every account reads are offered, the search, category and tab outlive a look at a
// template's details, and the first summary is made with a built-in template.
import { join } from "node:path";
import type { Locator } from "playwright-core";
import { describe, expect, it } from "vitest";
import { adaSuite, NO_DEVICE_APPS } from "./ada-suite";
import { checkLayoutAndShoot } from "./layout";

const NARROW = { width: 450, height: 900 };
const WIDE = { width: 1280, height: 800 };
type Viewport = typeof NARROW;
const VIEWPORTS: Array<[string, Viewport]> = [
  ["450 x 900", NARROW],
  ["1280 x 800", WIDE],
];
const SETTLE = { timeout: 15_000, interval: 100 };
const NOTE = "00000000-0000-4000-8000-000000000001";
const screenshots = join(__dirname, "screenshots");

const ada = adaSuite(WIDE);

/** What the list of the drawer shows: the chosen tab and chip, the search, the rows' names. */
async function listState(drawer: Locator) {
  return {
    tab: await drawer.getByRole("tab", { selected: true }).textContent(),
    chip: await drawer
      .getByRole("group", { name: "Categories" })
      .locator('[aria-pressed="true"]')
      .textContent(),
    search: await drawer.getByPlaceholder("Search templates...").inputValue(),
    rows: await drawer.locator("[data-template-id] .font-medium > .truncate").allTextContents(),
  };
}

describe("the note page's template drawer", () => {
  it.each(VIEWPORTS)(
    "at %s offers the built-in templates, keeps its filters and makes the first summary",
    async (_label, viewport) => {
      ada.standin.control.insertRows("notes", [
        {
          id: NOTE,
          user_id: ada.userId,
          title: "Weekly sync",
          status: "ready",
          transcript: "We ship on Friday.",
        },
      ]);
      const builtIns = ada.standin.control.rows("summary_templates");
      const { page } = await ada.signedInWindow(viewport, { commands: NO_DEVICE_APPS });
      await page.goto(`${ada.session.server.origin}/notes/${NOTE}`);
      await page.getByText("No summaries yet").waitFor();
      await page.getByRole("button", { name: "Generate Summary", exact: true }).click();
      const drawer = page.getByRole("dialog", { name: "Select a Template" });

      // Every account reads the built-in templates: the drawer is not empty for a new user.
      await drawer.getByRole("tab", { name: `Recommended ${builtIns.length}` }).waitFor();
      expect(builtIns.length).toBeGreaterThan(0);
      expect(await drawer.getByRole("tab", { name: "My Templates 0" }).count()).toBe(1);
      expect(await drawer.getByText("No templates found").count()).toBe(0);
      await checkLayoutAndShoot(
        page,
        join(screenshots, `template-drawer-built-in-${viewport.width}.png`),
        viewport,
      );

      // A search and a category survive a look at a template's details.
      await drawer.getByPlaceholder("Search templates...").fill("team");
      await drawer.getByRole("button", { name: "Meeting", exact: true }).click();
      const filtered = {
        tab: "Recommended 1",
        chip: "Meeting",
        search: "team",
        rows: ["Team Meeting"],
      };
      expect(await listState(drawer)).toEqual(filtered);
      await drawer.getByRole("button", { name: /^Team Meeting/ }).click();
      await drawer.getByText("Sections (3)").waitFor();
      await drawer.getByRole("button", { name: "Back" }).click();
      expect(await listState(drawer)).toEqual(filtered);

      // So does the tab, past creating a template and looking at it.
      await drawer.getByRole("tab", { name: /My Templates/ }).click();
      await drawer.getByText("No templates found").waitFor();
      await drawer.getByRole("button", { name: "New" }).click();
      await drawer.getByPlaceholder("e.g. User Interview, Sprint Retro...").fill("Team standup");
      await drawer.getByLabel("Category").selectOption("meeting");
      await drawer.getByRole("button", { name: "Create" }).click();
      await drawer.getByRole("heading", { name: "Team standup" }).waitFor();
      await drawer.getByRole("button", { name: "Back" }).click();
      expect(await listState(drawer)).toEqual({
        tab: "My Templates 1",
        chip: "Meeting",
        search: "team",
        rows: ["Team standup"],
      });

      // The first summary, made with a built-in template.
      await drawer.getByRole("tab", { name: /Recommended/ }).click();
      await drawer.getByRole("button", { name: /^Team Meeting/ }).click();
      await drawer.getByRole("button", { name: "Generate Summary" }).click();
      const chip = page.getByTestId("summary-chips").getByRole("button", { name: "Team Meeting" });
      await expect.poll(() => chip.getAttribute("aria-pressed"), SETTLE).toBe("true");
      await page.getByRole("heading", { name: "Updates" }).waitFor();
      const [summary] = ada.standin.control.rows("note_summaries");
      expect(builtIns.find((row) => row.id === summary.template_id)?.name).toBe("Team Meeting");
    },
  );
});
