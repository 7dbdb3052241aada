// Floating elements of the main window in headless Chromium at its size, against the stand-in,
// with a desktop host whose fake engine records and whose updater finds a version and downloads
// it until told to stop: the update banner and a previous take's upload card cover none of the
// enabled controls of the pill or of the recording sheet, the banner can be hidden while it
// downloads, and the row menu of the last note opens inside the window, clear of the pill.
import { join } from "node:path";
import type { Locator, Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { adaSuite } from "./ada-suite";

const NARROW = { width: 450, height: 900 };
const SETTLE = { timeout: 30_000, interval: 100 };
const DOWNLOAD_PROGRESS = "updater://download-progress";
const FOUND = { version: "0.2.0", currentVersion: "0.1.28", notes: null, date: null };
const FLOATING = '[data-testid="recording-pill-stack"] > *, [data-testid="update-banner"]';
const screenshots = join(__dirname, "screenshots");

/** The enabled controls inside `scope` that a floating element other than `scope`'s own covers,
 *  by name: any overlap of their boxes, or another element under the control's centre. */
function coveredControls(scope: Locator): Promise<string[]> {
  return scope.evaluate((root, floatingSelector) => {
    const floating = [...document.querySelectorAll(floatingSelector)].filter(
      (element) => !element.contains(root) && !root.contains(element),
    );
    const overlaps = (a: DOMRect, b: DOMRect) =>
      a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
    const controls = [...root.querySelectorAll<HTMLElement>("button, [role=menuitem], textarea")]
      .filter((control) => !control.matches(":disabled"))
      .filter((control) => control.getBoundingClientRect().height > 0);
    return controls
      .filter((control) => {
        const box = control.getBoundingClientRect();
        const hit = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
        const covered = floating.some((element) => overlaps(box, element.getBoundingClientRect()));
        return covered || !hit || !control.contains(hit);
      })
      .map((control) => control.getAttribute("aria-label") ?? control.textContent ?? "?");
  }, FLOATING);
}

/** Whether `locator`'s box lies wholly inside the window. */
async function insideWindow(locator: Locator): Promise<boolean> {
  const box = (await locator.boundingBox())!;
  return (
    box.x >= 0 &&
    box.y >= 0 &&
    box.x + box.width <= NARROW.width &&
    box.y + box.height <= NARROW.height
  );
}

describe("floating elements at 450 x 900", () => {
  const takes = adaSuite(NARROW, { takesFolderPrefix: "velka-e2e-floating-" });

  /** A signed-in window whose update stays downloading, and whose uploads wait at compression
   *  until `compress` lets them go on. */
  async function windowWithUpdateAndHeldUpload() {
    const { page, host } = await takes.signedInWindow(NARROW, {
      commands: { "plugin:updater|check": () => FOUND },
    });
    host.handle("plugin:updater|download_and_install", async () => {
      await host.emit(DOWNLOAD_PROGRESS, { event: "Started", data: { contentLength: 1000 } });
      await host.emit(DOWNLOAD_PROGRESS, { event: "Progress", data: { chunkLength: 420 } });
      return new Promise(() => undefined);
    });
    let compress = () => {};
    const original = host.engine!.commands["compress_recording_file_opus"];
    host.handle(
      "compress_recording_file_opus",
      (args) => new Promise((resolve) => (compress = () => resolve(original(args)))),
    );
    return { page, compress: () => compress() };
  }

  const banner = (page: Page, status: string) =>
    page.locator(`[data-testid="update-banner"][data-status="${status}"]`);

  it("the banner and an upload card leave the pill's and the sheet's controls free", async () => {
    const { page, compress } = await windowWithUpdateAndHeldUpload();
    await banner(page, "available").getByRole("button", { name: "Install" }).click();
    await banner(page, "downloading").waitFor();

    await page.getByRole("button", { name: "Quick note" }).click();
    const sheet = page.getByTestId("recording-overlay").and(page.locator('[data-shown="true"]'));
    await sheet.waitFor();
    await page.keyboard.press("Escape");
    const pill = page.getByTestId("recording-pill");
    await pill.waitFor();
    await page.getByTestId("recording-overlay").waitFor({ state: "detached" });
    expect(await coveredControls(pill)).toEqual([]);
    await pill.getByRole("button", { name: "Pause" }).click();
    await pill.getByText("Paused").waitFor();

    await pill.getByRole("button", { name: "Stop" }).click();
    const card = page.getByTestId("upload-card");
    await card.getByText("Compressing audio…").waitFor();
    await page.getByRole("button", { name: "Quick note" }).click();
    await sheet.getByRole("button", { name: "Discard" }).waitFor();
    await sheet.evaluate((element) =>
      Promise.all(element.getAnimations().map((animation) => animation.finished)),
    );
    expect(await card.isVisible()).toBe(true);
    expect(await banner(page, "downloading").isVisible()).toBe(true);
    expect(await coveredControls(sheet)).toEqual([]);
    await page.screenshot({ path: join(screenshots, "floating-over-sheet-450.png") });

    // The discard confirmation is reachable with a real click, not caught by a card.
    await sheet.getByRole("button", { name: "Discard" }).click();
    await page.getByRole("button", { name: "Cancel" }).click();

    await banner(page, "downloading").getByRole("button", { name: "Dismiss" }).click();
    await expect.poll(() => page.getByTestId("update-banner").count()).toBe(0);
    compress();
    await vi.waitFor(() => expect(takes.standin.control.rows("notes")).toHaveLength(1), SETTLE);
  });

  it("the last note's row menu opens inside the window, clear of the pill", async () => {
    takes.standin.control.insertRows(
      "notes",
      Array.from({ length: 14 }, (_, index) => ({
        user_id: takes.userId,
        title: `Note ${index + 1}`,
        recorded_at: new Date(Date.UTC(2026, 0, 20 - index, 9)).toISOString(),
      })),
    );
    const { page } = await takes.signedInWindow(NARROW);
    await page.getByRole("button", { name: "Quick note" }).click();
    await page.getByTestId("recording-overlay").and(page.locator('[data-shown="true"]')).waitFor();
    await page.keyboard.press("Escape");
    await page.getByTestId("recording-pill").waitFor();
    await page.getByTestId("recording-overlay").waitFor({ state: "detached" });

    // The list draws the rows near its view: scrolled to its end, the last row is the last drawn.
    await page.locator("[data-note-id]").first().waitFor();
    await page
      .getByTestId("notes-scroll")
      .evaluate((area) => area.scrollTo({ top: area.scrollHeight }));
    const last = page.locator("[data-note-id]").last();
    await last.getByText("Note 14").waitFor();
    await last.scrollIntoViewIfNeeded();
    expect(await coveredControls(last)).toEqual([]);
    await last.hover();
    await last.getByRole("button", { name: "More options" }).click();
    const menu = page.getByRole("menu");
    await menu.waitFor();
    await menu.evaluate((element) =>
      Promise.all(element.getAnimations().map((animation) => animation.finished)),
    );
    expect(await insideWindow(menu)).toBe(true);
    expect(await coveredControls(menu)).toEqual([]);
    await page.screenshot({ path: join(screenshots, "last-row-menu-450.png") });
    await menu.getByRole("menuitem", { name: "Rename" }).click();
    await page.getByRole("dialog", { name: "Rename note" }).waitFor();
  });
});
