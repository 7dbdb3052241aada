// The actions and templates pages against the hosted-service stand-in in headless Chromium, at
// the main window's size and wide: an item completed with its strike, one re-dated, one sent to
// a connected Todoist, ninety completed items scrolled through and the list found again at the
// same place after a quick return; a template created, edited, starred, made the default and
// deleted, and one added by another client shown live. Screenshots go to e2e/screenshots/.
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { checkLayoutAndShoot } from "./layout";
import { adaSuite, NO_DEVICE_APPS } from "./ada-suite";

const NARROW = { width: 450, height: 900 };
const WIDE = { width: 1280, height: 800 };
type Viewport = typeof NARROW;
const VIEWPORTS: Array<[string, Viewport]> = [
  ["450 x 900", NARROW],
  ["1280 x 800", WIDE],
];
const SETTLE = { timeout: 15_000, interval: 100 };
const screenshots = join(__dirname, "screenshots");

const ada = adaSuite(WIDE);

/** A window with the desktop host (whose device probes answer no), signed in. */
const signedInWindow = (viewport: Viewport) =>
  ada.signedInWindow(viewport, { commands: NO_DEVICE_APPS });

/** Moves to `path` inside the page, as its links do, keeping what the page holds in memory. */
async function goInApp(page: Page, path: string, name: string): Promise<void> {
  await page.evaluate((target) => {
    history.pushState({}, "", target);
    dispatchEvent(new PopStateEvent("popstate"));
  }, path);
  await page.locator(`[data-page="${name}"]`).waitFor();
}

const checkLayout = (page: Page, name: string, viewport: Viewport) =>
  checkLayoutAndShoot(page, join(screenshots, `${name}-${viewport.width}.png`), viewport);

const taskRow = (id: string) => ada.standin.control.rows("tasks").find((row) => row.id === id)!;

describe("the actions page", () => {
  function seedItems() {
    const [note] = ada.standin.control.insertRows("notes", [
      { user_id: ada.userId, title: "Weekly sync" },
    ]);
    const base = Date.parse("2026-01-01T00:00:00Z");
    const open = ada.standin.control.insertRows("tasks", [
      { user_id: ada.userId, note_id: note.id, description: "Send the deck", urgency: "high" },
      {
        user_id: ada.userId,
        note_id: note.id,
        description: "Book the room",
        urgency: "medium",
        time_to_trigger: "2026-01-05T10:00:00Z",
        speaker_raw_label: "SPEAKER_02",
      },
      {
        user_id: ada.userId,
        description: "Email Linus",
        urgency: "low",
        context: "About the budget",
      },
    ]);
    ada.standin.control.insertRows(
      "tasks",
      Array.from({ length: 90 }, (_, index) => ({
        user_id: ada.userId,
        description: `Finished ${index + 1}`,
        status: "completed",
        completed_at: new Date(base - index * 60_000).toISOString(),
      })),
    );
    ada.standin.control.insertRows("user_settings", [
      { user_id: ada.userId, default_task_provider: "todoist" },
    ]);
    ada.standin.control.sql(
      "INSERT INTO public.task_management_connections (user_id, provider) VALUES ($1, 'todoist')",
      [ada.userId],
    );
    return open.map((row) => row.id as string);
  }

  const card = (page: Page, id: string) => page.locator(`[data-task-id="${id}"]`);
  const completedCards = (page: Page) => page.locator('[data-task-id][data-status="completed"]');

  it.each(VIEWPORTS)(
    "at %s completes, re-dates and sends items, pages and comes back in place",
    async (_label, viewport) => {
      const [deck, room, email] = seedItems();
      const { page } = await signedInWindow(viewport);
      await goInApp(page, "/actions", "ActionsPage");
      await page.getByText("3 pending").waitFor();
      await card(page, room).getByText("Speaker 2").waitFor();
      await checkLayout(page, "actions", viewport);

      // Completed with its strike.
      await card(page, deck).getByRole("button", { name: "Mark as completed" }).click();
      await expect
        .poll(() => card(page, deck).getAttribute("data-status"), SETTLE)
        .toBe("completed");
      await expect
        .poll(
          () =>
            card(page, deck).locator("[data-strike-progress]").getAttribute("data-strike-progress"),
          SETTLE,
        )
        .toBe("1");
      await expect.poll(() => taskRow(deck).status, SETTLE).toBe("completed");
      await page.getByText("2 pending").waitFor();

      // Re-dated to tomorrow at the same time of day.
      await card(page, room).getByText("Book the room").first().click();
      const dialog = page.getByRole("dialog");
      await dialog.getByRole("button", { name: "Change Due Date" }).click();
      await dialog.getByRole("button", { name: "Tomorrow" }).click();
      const chosen = await dialog.locator('input[type="datetime-local"]').inputValue();
      await dialog.getByRole("button", { name: "Save" }).click();
      await dialog.getByRole("button", { name: "Change Due Date" }).waitFor();
      const expectedDue = await page.evaluate((value) => new Date(value).toISOString(), chosen);
      await expect
        .poll(() => new Date(String(taskRow(room).time_to_trigger)).toISOString(), SETTLE)
        .toBe(expectedDue);
      await page.screenshot({ path: join(screenshots, `action-dialog-${viewport.width}.png`) });
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "detached" });

      // Sent to the connected Todoist, which completes it here.
      await card(page, email).getByText("Email Linus").first().click();
      await dialog.getByRole("button", { name: "Add to Todoist" }).click();
      await page.getByText("Added to Todoist").waitFor();
      await expect.poll(() => taskRow(email).status, SETTLE).toBe("completed");
      const pushes = ada.standin.control
        .requests()
        .filter((request) => request.path === "/functions/v1/task-management-push");
      expect(pushes.map((request) => request.body)).toEqual([
        { taskId: email, provider: "todoist" },
      ]);

      // Scrolled through every completed item, thirty at a time.
      const scroller = page.getByTestId("actions-scroll");
      await expect
        .poll(async () => {
          await scroller.evaluate((node) => node.scrollTo(0, node.scrollHeight));
          return completedCards(page).count();
        }, SETTLE)
        .toBe(92);
      await page.getByText("Finished 90", { exact: true }).first().waitFor();
      await scroller.evaluate((node) => node.scrollTo(0, node.scrollHeight / 2));
      // The page keeps the place its scroll events report; they arrive with the next frame.
      await page.evaluate(
        () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))),
      );
      const top = await scroller.evaluate((node) => node.scrollTop);
      expect(top).toBeGreaterThan(0);

      // Back from the notes list within five minutes: the same list at the same place at once.
      await goInApp(page, "/", "NotesListPage");
      await goInApp(page, "/actions", "ActionsPage");
      expect(await completedCards(page).count()).toBe(92);
      expect(await page.getByRole("status", { name: "Loading" }).count()).toBe(0);
      expect(await scroller.evaluate((node) => node.scrollTop)).toBe(top);
      await page.getByText("1 pending").waitFor();
    },
  );
});

describe("the templates page", () => {
  const drawer = (page: Page) => page.getByRole("dialog");

  it.each(VIEWPORTS)(
    "at %s creates, edits, stars, sets default and deletes, and shows another client's",
    async (_label, viewport) => {
      ada.standin.control.insertRows("summary_templates", [
        { user_id: null, name: "Sales call", category: "sales", context: "Discovery calls" },
      ]);
      const { page } = await signedInWindow(viewport);
      await goInApp(page, "/templates", "TemplatesPage");
      await page.getByText("Sales call").waitFor();
      await expect
        .poll(() => ada.standin.control.realtimeChannels().map((channel) => channel.topic), SETTLE)
        .toContain("realtime:templates-updates");
      await checkLayout(page, "templates", viewport);

      // The search field draws no clear button of the engine's: a press at its inner right end
      // leaves the text.
      const search = page.getByPlaceholder("Search templates...");
      await search.fill("zzz");
      const end = await search.evaluate((field) => {
        const box = field.getBoundingClientRect();
        const right = box.right - parseFloat(getComputedStyle(field).paddingRight);
        return { x: right - 6, y: box.top + box.height / 2 };
      });
      await page.mouse.click(end.x, end.y);
      expect(await search.inputValue()).toBe("zzz");
      await search.fill("");

      await page.getByRole("button", { name: "New Template" }).first().click();
      await drawer(page).getByPlaceholder("e.g. User Interview, Sprint Retro...").fill("Interview");
      await drawer(page).getByPlaceholder("Section title").fill("Background");
      await drawer(page).getByRole("button", { name: "Create" }).click();
      await drawer(page).getByRole("button", { name: "Edit" }).waitFor();
      await page.screenshot({ path: join(screenshots, `template-drawer-${viewport.width}.png`) });

      await drawer(page).getByRole("button", { name: "Edit" }).click();
      await drawer(page)
        .getByPlaceholder("e.g. User Interview, Sprint Retro...")
        .fill("Hiring interview");
      await drawer(page).getByRole("button", { name: "Save" }).click();
      await drawer(page).getByRole("heading", { name: "Hiring interview" }).waitFor();
      /** The names of Ada's own templates at the service. */
      const ownNames = () =>
        ada.standin.control
          .rows("summary_templates")
          .filter((row) => row.user_id === ada.userId)
          .map((row) => row.name);
      await expect.poll(ownNames, SETTLE).toEqual(["Hiring interview"]);
      const own = ada.standin.control
        .rows("summary_templates")
        .find((row) => row.user_id === ada.userId)!;

      await drawer(page).getByRole("button", { name: "Star" }).click();
      await drawer(page).getByRole("button", { name: "Starred" }).waitFor();
      await drawer(page).getByRole("button", { name: "Set as Default" }).click();
      await drawer(page).getByRole("button", { name: "Default", exact: true }).waitFor();
      await expect
        .poll(() => ada.standin.control.rows("user_template_prefs")[0], SETTLE)
        .toMatchObject({ default_template_id: own.id, starred_template_ids: [own.id] });

      await drawer(page).getByRole("button", { name: "Delete" }).click();
      await page.getByRole("alertdialog").getByRole("button", { name: "Delete" }).click();
      await drawer(page).waitFor({ state: "detached" });
      await expect.poll(ownNames, SETTLE).toEqual([]);

      ada.standin.control.insertRows("summary_templates", [
        { user_id: ada.userId, name: "From another window", category: "meeting" },
      ]);
      await page.getByRole("tab", { name: /My Templates/ }).click();
      await page.getByText("From another window").waitFor();
      await page.getByRole("button", { name: "Sales", exact: true }).click();
      await page.getByText("No matching templates").waitFor();
      await page.getByRole("button", { name: "Meeting", exact: true }).click();
      await page.getByText("From another window").waitFor();
    },
  );
});
