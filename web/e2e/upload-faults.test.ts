// A stopped take on its way to a note while the stand-in loses answers, answers falsely or holds
// requests, in the built main window in Chromium: every case ends as exactly one note and one
// stored object whose bytes equal the take, directly or after the card's Retry. The page's clock
// is Playwright's, so a deadline runs out at once when a test moves it on.
import { randomBytes } from "node:crypto";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import type { FaultSpec } from "../../tools/service-standin";
import { FakeRecordingEngine, TONE_TAKE } from "../recording/fake-recording-engine";
import { adaSuite } from "./ada-suite";
import { recordAndStop } from "./record-take";

const NARROW = { width: 450, height: 900 };
const WIDE = { width: 1280, height: 800 };
const MIB = 1024 * 1024;
const CHUNK = 6 * MIB;
const SETTLE = { timeout: 30_000, interval: 100 };
const RESUMABLE = "/storage/v1/upload/resumable";
const CREATE_NOTE = "/functions/v1/create-note-from-upload";
const STALLED = "The upload stalled. Check your connection and retry.";
/** The no-progress limit of a PATCH of at most 1.5 MiB, and the other requests' deadline. */
const SMALL_PATCH_LIMIT_MS = 15_000;
const REQUEST_LIMIT_MS = 30_000;

const PATCH = (skip = 0): FaultSpec => ({ match: `${RESUMABLE}/`, method: "PATCH", skip });
const HEAD: FaultSpec = { match: `${RESUMABLE}/`, method: "HEAD" };
const CREATION: FaultSpec = { match: RESUMABLE, method: "POST" };
const NOTE: FaultSpec = { match: CREATE_NOTE, method: "POST" };
/** A 204 for bytes the service never stored, naming `offset` as its new offset. */
const unstored = (offset: number) => ({
  status: 204,
  headers: { "Upload-Offset": String(offset) },
});

// A take of 7 MiB and four deadlines in a row take their time on a loaded machine.
describe("a take becomes one note whatever the service's faults", { timeout: 120_000 }, () => {
  const takes = adaSuite(WIDE, { takesFolderPrefix: "velka-e2e-faults-" });

  /** A take of `bytes` random bytes once compressed (more than one chunk when above 6 MiB). */
  function engineWith(bytes: number) {
    const ogg = join(takes.folder, "take.fixture");
    writeFileSync(ogg, randomBytes(bytes));
    return new FakeRecordingEngine(takes.folder, { ...TONE_TAKE, ogg });
  }

  /** A signed-in window whose page runs on Playwright's clock. */
  const clockedWindow = (viewport: typeof WIDE, engine?: FakeRecordingEngine) =>
    takes.signedInWindow(viewport, { engine, clock: true });

  /** Exactly one note of Ada's, one audio record and one object, whose bytes are the take's. */
  async function expectOneNoteHolding(oggPath: string) {
    const { control } = takes.standin;
    await vi.waitFor(() => expect(control.rows("notes")).toHaveLength(1), SETTLE);
    const objects = control.objects("audio");
    expect(objects).toHaveLength(1);
    expect(control.objectBytes("audio", objects[0].name).equals(readFileSync(oggPath))).toBe(true);
    expect(control.rows("notes")).toEqual([
      expect.objectContaining({ user_id: takes.userId, status: "pending", created_via: "desktop" }),
    ]);
    expect(control.rows("audio_files")).toEqual([
      expect.objectContaining({ user_id: takes.userId, storage_path: objects[0].name }),
    ]);
  }

  const pendingRows = (page: Page) =>
    page.evaluate(
      () =>
        JSON.parse(localStorage.getItem("velka_pending_recordings") ?? "[]") as Array<{
          status: string;
          error?: string;
        }>,
    );

  /** The upload card: a failed take's row in the notes list shows the same texts. */
  const card = (page: Page) => page.getByTestId("upload-card");

  /** The card's failure text shows; the take waits as a failed pending recording; Retry. */
  async function failsThenRetries(page: Page, text: string, screenshot?: string) {
    await card(page).getByText(text).waitFor({ timeout: SETTLE.timeout });
    expect(await pendingRows(page)).toEqual([
      expect.objectContaining({ status: "failed", error: text }),
    ]);
    if (screenshot) await page.screenshot({ path: join(__dirname, "screenshots", screenshot) });
    await card(page).getByRole("button", { name: "Retry" }).click();
  }

  /** Waits for the stand-in to hold its `count`th request, then runs the page's clock on. */
  async function overrun(page: Page, count: number, ms: number) {
    await vi.waitFor(
      () => expect(takes.standin.control.heldRequests()).toHaveLength(count),
      SETTLE,
    );
    await page.clock.runFor(ms);
  }

  const functionCalls = () =>
    takes.standin.control.requests().filter((request) => request.path === CREATE_NOTE);

  it.each([
    ["once", 1],
    ["twice", 2],
  ])("makes one note when the note's answer is lost %s", async (_, times) => {
    const { page, host } = await takes.signedInWindow(WIDE);
    takes.standin.control.injectFault({ ...NOTE, dropAnswer: true, times });
    const oggPath = await recordAndStop(page, host);
    await vi.waitFor(async () => expect(await pendingRows(page)).toEqual([]), SETTLE);
    await expectOneNoteHolding(oggPath);
    // Every call carried the one storage path the note was made for.
    const paths = functionCalls().map((call) => (call.body as { storagePath: string }).storagePath);
    expect(paths.length).toBeGreaterThan(times);
    expect(new Set(paths)).toEqual(new Set([takes.standin.control.objects("audio")[0].name]));
  });

  it.each([
    ["450 x 900", NARROW],
    ["wide", WIDE],
  ])(
    "at %s a note whose answers are all lost fails to the card, and Retry makes it one note",
    async (_, viewport) => {
      const { page, host } = await takes.signedInWindow(viewport);
      takes.standin.control.injectFault({ ...NOTE, dropAnswer: true, times: 12 });
      const oggPath = await recordAndStop(page, host);
      await card(page).getByText("Upload failed").waitFor({ timeout: SETTLE.timeout });
      // Every lost answer's call made or found the one note.
      expect(takes.standin.control.rows("notes")).toHaveLength(1);
      takes.standin.control.clearFaults();
      await card(page).getByRole("button", { name: "Retry" }).click();
      await vi.waitFor(async () => expect(await pendingRows(page)).toEqual([]), SETTLE);
      await expectOneNoteHolding(oggPath);
    },
  );

  it.each([
    ["a re-sent creation POST", 1024, () => ({ ...CREATION, dropAnswer: true })],
    ["an Upload-Offset past the chunk's end", 1024, () => ({ ...PATCH(), ...unstored(10 * MIB) })],
    ["a 409 after a HEAD of 0", CHUNK + MIB, () => ({ ...PATCH(), ...unstored(CHUNK) })],
    ["a last chunk the service never stored", 1024, () => ({ ...PATCH(), ...unstored(1024) })],
  ])("makes one note after %s", async (_, bytes, fault) => {
    const { page, host } = await takes.signedInWindow(WIDE, { engine: engineWith(bytes) });
    takes.standin.control.injectFault(fault());
    const oggPath = await recordAndStop(page, host);
    await expectOneNoteHolding(oggPath);
    await vi.waitFor(async () => expect(await pendingRows(page)).toEqual([]), SETTLE);
  });

  it("uploads again on Retry when the stored object is gone", async () => {
    const { page, host } = await takes.signedInWindow(WIDE);
    takes.standin.control.scriptFunction("create-note-from-upload", {
      status: 500,
      body: { error: "database unavailable" },
      times: 1,
    });
    const oggPath = await recordAndStop(page, host);
    await card(page).getByText("Upload failed").waitFor({ timeout: SETTLE.timeout });
    const [object] = takes.standin.control.objects("audio");
    expect(takes.standin.control.deleteObject("audio", object.name)).toBe(true);
    await card(page).getByRole("button", { name: "Retry" }).click();
    await expectOneNoteHolding(oggPath);
    expect(takes.standin.control.objects("audio")[0].name).toBe(object.name);
  });

  it.each([
    ["the first PATCH", 1024, () => PATCH(), SMALL_PATCH_LIMIT_MS],
    ["a middle PATCH", CHUNK + MIB, () => PATCH(1), SMALL_PATCH_LIMIT_MS],
    ["the confirming HEAD", 1024, () => HEAD, REQUEST_LIMIT_MS],
    ["the note's creation", 1024, () => NOTE, REQUEST_LIMIT_MS],
  ])(
    "goes on past a held %s once its deadline runs out, also when it is let go late",
    async (_, bytes, on, limit) => {
      const { page, host } = await clockedWindow(WIDE, engineWith(bytes));
      takes.standin.control.injectFault({ ...on(), hold: true });
      const oggPath = await recordAndStop(page, host);
      await overrun(page, 1, limit);
      await expectOneNoteHolding(oggPath);
      // The held request's late answer changes nothing.
      takes.standin.control.releaseHeld();
      await vi.waitFor(() => expect(takes.standin.control.heldRequests()).toEqual([]), SETTLE);
      await expectOneNoteHolding(oggPath);
      await vi.waitFor(async () => expect(await pendingRows(page)).toEqual([]), SETTLE);
    },
  );

  it.each([
    ["a PATCH", () => PATCH(), SMALL_PATCH_LIMIT_MS, "stalled-patch"],
    ["the note's creation", () => NOTE, REQUEST_LIMIT_MS, "stalled-note"],
  ])(
    "shows the stalled text when %s is never answered, keeps the take, and Retry makes one note",
    async (_, on, limit, screenshot) => {
      const { page, host } = await clockedWindow(NARROW);
      takes.standin.control.injectFault({ ...on(), hold: true, times: 4 });
      const oggPath = await recordAndStop(page, host);
      for (let held = 1; held <= 4; held += 1) await overrun(page, held, limit);
      await failsThenRetries(page, STALLED, `upload-${screenshot}-450.png`);
      await expectOneNoteHolding(oggPath);
      await vi.waitFor(async () => expect(await pendingRows(page)).toEqual([]), SETTLE);
    },
  );
});
