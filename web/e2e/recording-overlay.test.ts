// The recording overlay in the built main window in Chromium against the stand-in, with a scripted
// desktop host whose fake engine records a fixture file: "Quick note", a pasted screenshot and a
// highlight become chips, a past meeting is linked from the picker, and Stop ends the take as one
// note with its two markers, the screenshot's object and the meeting's link.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../tools/service-standin";
import { FakeRecordingEngine } from "../recording/fake-recording-engine";
import { DesktopHost } from "./desktop-host";
import { sidewaysOverflow } from "./layout";
import { startPagesSession, type PagesSession } from "./pages-session";
import { signInByForm } from "./sign-in";

const PASSWORD = "correct-horse";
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
  let session: PagesSession;
  let standin: Standin;
  let folder: string;
  let userId: string;
  let failures: string[];

  beforeAll(async () => {
    session = await startPagesSession(WIDE);
    standin = session.standin;
  }, 120_000);

  afterAll(() => session?.close());

  beforeEach(async () => {
    await session.startSignedOut();
    standin.control.reset();
    userId = standin.control.addUser({ email: "ada@example.com", password: PASSWORD }).id;
    folder = mkdtempSync(join(tmpdir(), "velka-e2e-overlay-"));
    failures = [];
  });

  afterEach(() => rmSync(folder, { recursive: true, force: true }));

  it.each([
    ["450 x 900", "light", NARROW],
    ["wide", "dark", WIDE],
  ] as const)(
    "at %s in the %s theme a take with two markers and a meeting becomes one note",
    async (_, theme, viewport) => {
      standin.control.insertRows("user_settings", [{ user_id: userId, theme_mode: theme }]);
      const now = Date.now();
      const [meeting] = standin.control.insertRows("calendar_events", [
        {
          user_id: userId,
          title: "Design review",
          start_time: new Date(now - HOUR).toISOString(),
          end_time: new Date(now).toISOString(),
          location: "Room 4",
          conference_url: "https://meet.example.com/abc",
        },
        {
          user_id: userId,
          title: "Planning",
          start_time: new Date(now + 2 * HOUR).toISOString(),
          end_time: new Date(now + 3 * HOUR).toISOString(),
        },
      ]);

      const page = await session.chromium.context.newPage();
      await page.setViewportSize(viewport);
      page.on("pageerror", (error) => failures.push(`page error: ${error.message}`));
      const host = await DesktopHost.attach(page, { engine: new FakeRecordingEngine(folder) });
      await page.addInitScript(() =>
        localStorage.setItem("velka_desktop_whats_new_seen_version", "2"),
      );
      await page.goto(`${session.server.origin}/login`);
      await signInByForm(page, "ada@example.com", PASSWORD);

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
        expect(standin.control.rows("notes")).toHaveLength(1);
        expect(standin.control.rows("recording_markers")).toHaveLength(2);
        expect(standin.control.rows("note_calendar_events")).toHaveLength(1);
      }, SETTLE);

      const [note] = standin.control.rows("notes");
      const markers = standin.control.rows("recording_markers");
      expect(markers.map((row) => row.type).sort()).toEqual(["image", "tag"]);
      for (const row of markers) expect(row).toMatchObject({ note_id: note.id, user_id: userId });
      const [object] = standin.control.objects("marker-images");
      expect(standin.control.objects("marker-images")).toHaveLength(1);
      expect(object.name).toMatch(new RegExp(`^${userId}/${note.id}/[0-9a-f-]+\\.png$`));
      expect(markers.find((row) => row.type === "image")).toMatchObject({
        image_storage_path: object.name,
        label: null,
      });
      expect(markers.find((row) => row.type === "tag")).toMatchObject({ label: "Highlight" });
      expect(standin.control.rows("note_calendar_events")).toEqual([
        expect.objectContaining({
          note_id: note.id,
          calendar_event_id: meeting.id,
          user_id: userId,
        }),
      ]);
      expect(host.argsOf("stop_recording")).toHaveLength(1);
      expect(failures).toEqual([]);
    },
  );

  it("shows the pill with the overlay hidden and the upload card over the overlay", async () => {
    const page = await session.chromium.context.newPage();
    await page.setViewportSize(NARROW);
    page.on("pageerror", (error) => failures.push(`page error: ${error.message}`));
    const host = await DesktopHost.attach(page, { engine: new FakeRecordingEngine(folder) });
    // The upload stays at its first step until the test lets it go on.
    let compress = () => {};
    const original = host.engine!.commands["compress_recording_file_opus"];
    host.handle(
      "compress_recording_file_opus",
      (args) => new Promise((resolve) => (compress = () => resolve(original(args)))),
    );
    await page.addInitScript(() =>
      localStorage.setItem("velka_desktop_whats_new_seen_version", "2"),
    );
    await page.goto(`${session.server.origin}/login`);
    await signInByForm(page, "ada@example.com", PASSWORD);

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
    await vi.waitFor(() => expect(standin.control.rows("notes")).toHaveLength(1), SETTLE);
    await card.waitFor({ state: "detached" });
    expect(failures).toEqual([]);
  });
});
