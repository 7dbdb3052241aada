// The recording overlay in the built main window in Chromium against the stand-in, with a scripted
// desktop host whose fake engine records a fixture file: "Quick note", a pasted screenshot and a
// highlight become chips, a past meeting is linked from the picker, and Stop ends the take as one
// note with its two markers, the screenshot's object and the meeting's link.
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { sidewaysOverflow } from "./layout";
import { adaSuite } from "./ada-suite";

const NARROW = { width: 450, height: 900 };
const WIDE = { width: 1280, height: 800 };
const SETTLE = { timeout: 30_000, interval: 100 };
const HOUR = 60 * 60 * 1000;
const screenshots = join(__dirname, "screenshots");

/** Pastes the page's own logo as a screenshot would arrive from the clipboard. */
async function pasteScreenshot(page: Page): Promise<void> {
  await page.evaluate(async () => {
    const image = await (await fetch("/logo.png")).blob();
    const clipboard = new DataTransfer();
    clipboard.items.add(new File([image], "screenshot.png", { type: "image/png" }));
    document.dispatchEvent(
      new ClipboardEvent("paste", { clipboardData: clipboard, bubbles: true, cancelable: true }),
    );
  });
}

describe("the recording overlay", () => {
  const takes = adaSuite(WIDE, { takesFolderPrefix: "velka-e2e-overlay-" });

  it.each([
    ["450 x 900", "light", NARROW],
    ["wide", "dark", WIDE],
  ] as const)(
    "at %s in the %s theme a take with two markers and a meeting becomes one note",
    async (_, theme, viewport) => {
      takes.standin.control.insertRows("user_settings", [
        { user_id: takes.userId, theme_mode: theme },
      ]);
      const now = Date.now();
      const [meeting] = takes.standin.control.insertRows("calendar_events", [
        {
          user_id: takes.userId,
          title: "Design review",
          start_time: new Date(now - HOUR).toISOString(),
          end_time: new Date(now).toISOString(),
          location: "Room 4",
          conference_url: "https://meet.example.com/abc",
        },
        {
          user_id: takes.userId,
          title: "Planning",
          start_time: new Date(now + 2 * HOUR).toISOString(),
          end_time: new Date(now + 3 * HOUR).toISOString(),
        },
      ]);

      const { page, host } = await takes.signedInWindow(viewport);

      await page.getByRole("button", { name: "Quick note" }).click();
      const overlay = page.getByTestId("recording-overlay");
      await overlay.and(page.locator('[data-shown="true"]')).waitFor();
      await overlay.getByText("Mic", { exact: true }).waitFor();

      await pasteScreenshot(page);
      await overlay.getByRole("button", { name: "Highlight" }).click();
      const chips = overlay.getByTestId("marker-chip");
      await vi.waitFor(async () => expect(await chips.count()).toBe(2), SETTLE);
      expect(await chips.nth(0).textContent()).toMatch(/^Highlight\d\d:\d\d$/);
      expect(await chips.nth(1).locator("img").count()).toBe(1);
      await overlay.getByRole("textbox", { name: "Notepad" }).fill("Budget is fixed");
      await overlay.getByText("Saved").waitFor();

      await overlay.getByRole("button", { name: "Link to a meeting" }).click();
      const picker = page.getByRole("dialog", { name: "Select a meeting" });
      await picker.getByText("Design review").waitFor();
      expect(await picker.getByText("Planning").count()).toBe(0);
      await page.screenshot({
        path: join(screenshots, `meeting-picker-${viewport.width}-${theme}.png`),
      });
      await picker.getByRole("button", { name: /Design review/ }).click();
      await picker.waitFor({ state: "detached" });
      await overlay.getByTestId("meeting-link-chip").getByText("Design review").waitFor();
      await page.screenshot({
        path: join(screenshots, `recording-overlay-${viewport.width}-${theme}.png`),
      });
      expect(await sidewaysOverflow(page)).toEqual({ page: viewport.width, main: 0 });

      await overlay.getByRole("button", { name: "Stop", exact: true }).click();
      await overlay.waitFor({ state: "detached" });
      await vi.waitFor(() => {
        expect(takes.standin.control.rows("notes")).toHaveLength(1);
        expect(takes.standin.control.rows("recording_markers")).toHaveLength(2);
        expect(takes.standin.control.rows("note_calendar_events")).toHaveLength(1);
      }, SETTLE);

      const [note] = takes.standin.control.rows("notes");
      const markers = takes.standin.control.rows("recording_markers");
      expect(markers.map((row) => row.type).sort()).toEqual(["image", "tag"]);
      for (const row of markers)
        expect(row).toMatchObject({ note_id: note.id, user_id: takes.userId });
      const [object] = takes.standin.control.objects("marker-images");
      expect(takes.standin.control.objects("marker-images")).toHaveLength(1);
      expect(object.name).toMatch(new RegExp(`^${takes.userId}/${note.id}/[0-9a-f-]+\\.png$`));
      expect(markers.find((row) => row.type === "image")).toMatchObject({
        image_storage_path: object.name,
        label: null,
      });
      expect(markers.find((row) => row.type === "tag")).toMatchObject({ label: "Highlight" });
      expect(takes.standin.control.rows("note_calendar_events")).toEqual([
        expect.objectContaining({
          note_id: note.id,
          calendar_event_id: meeting.id,
          user_id: takes.userId,
        }),
      ]);
      expect(host.argsOf("stop_recording")).toHaveLength(1);
    },
  );

  it("shows the pill with the overlay hidden and the upload card over the overlay", async () => {
    const { page, host } = await takes.signedInWindow(NARROW);
    // The upload stays at its first step until the test lets it go on.
    let compress = () => {};
    const original = host.engine!.commands["compress_recording_file_opus"];
    host.handle(
      "compress_recording_file_opus",
      (args) => new Promise((resolve) => (compress = () => resolve(original(args)))),
    );

    await page.getByRole("button", { name: "Quick note" }).click();
    await page.getByTestId("recording-overlay").and(page.locator('[data-shown="true"]')).waitFor();
    await page.keyboard.press("Escape");
    const pill = page.getByTestId("recording-pill");
    await pill.waitFor();
    await page.getByTestId("recording-overlay").waitFor({ state: "detached" });
    await pill.getByRole("button", { name: "Pause" }).click();
    await pill.getByText("Paused").waitFor();
    expect(await page.getByTestId("recording-overlay").count()).toBe(0);
    await page.screenshot({ path: join(screenshots, "recording-pill-450.png") });

    await pill.getByRole("button", { name: "Stop" }).click();
    const card = page.getByTestId("upload-card");
    await card.getByText("Compressing audio…").waitFor();
    await page.getByRole("button", { name: "Quick note" }).click();
    await page.getByTestId("recording-overlay").and(page.locator('[data-shown="true"]')).waitFor();
    // The card stays in sight above the overlay's sheet.
    const onTop = await card.evaluate((element) => {
      const box = element.getBoundingClientRect();
      const top = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
      return element.contains(top);
    });
    expect(onTop).toBe(true);
    expect(await pill.count()).toBe(0);
    await page.screenshot({ path: join(screenshots, "upload-card-over-overlay-450.png") });
    compress();
    await vi.waitFor(() => expect(takes.standin.control.rows("notes")).toHaveLength(1), SETTLE);
    await card.waitFor({ state: "detached" });
  });
});
