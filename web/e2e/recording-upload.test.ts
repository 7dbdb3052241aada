// A take from "Quick note" to a note, in the built main window in Chromium against the stand-in,
// with a scripted desktop host whose fake engine records fixture files: the stopped take ends as
// one note and one stored object, also when an answer of the upload is lost; a take the app quits
// during, one whose stop fails and one saved for later are offered in the list at once and upload
// as one note; and the start-up sweep deletes only the files whose upload finished or that were
// discarded.
import { randomBytes } from "node:crypto";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { FakeRecordingEngine, TONE_TAKE } from "../recording/fake-recording-engine";
import type { DesktopHost } from "./desktop-host";
import { adaSuite } from "./ada-suite";
import { recordAndStop } from "./record-take";

const NARROW = { width: 450, height: 900 };
const WIDE = { width: 1280, height: 800 };
const MIB = 1024 * 1024;
const PENDING_KEY = "velka_pending_recordings";
const KEPT_KEY = "velka_kept_recordings";
const SETTLE = { timeout: 30_000, interval: 100 };
/** A 13 MiB upload: Chromium's DevTools, which drives the page, copies every PATCH body into its
 *  events, seconds per 6 MiB chunk on a machine that the other page suites load. */
const LARGE_UPLOAD_SETTLE = { timeout: 90_000, interval: 250 };
const screenshots = join(__dirname, "screenshots");

describe("a take becomes a note", () => {
  const takes = adaSuite(WIDE, { takesFolderPrefix: "velka-e2e-takes-" });

  const stored = (page: Page, key: string) =>
    page.evaluate((name) => JSON.parse(localStorage.getItem(name) ?? "[]") as unknown[], key);

  /** Waits until the pipeline has finished: the note exists and the kept copy is recorded. A
   *  wait that runs out names the requests the stand-in saw. */
  async function uploaded(page: Page, oggPath: string, settle = SETTLE) {
    try {
      await vi.waitFor(async () => {
        expect(takes.standin.control.rows("notes")).toHaveLength(1);
        expect(await stored(page, KEPT_KEY)).toEqual([oggPath]);
      }, settle);
    } catch (error) {
      const seen = takes.standin.control.requests().map(({ method, path }) => `${method} ${path}`);
      throw new Error(`${String(error)}\nrequests seen: ${seen.join(", ")}`, { cause: error });
    }
  }

  function expectOneNoteHolding(oggPath: string) {
    const [object] = takes.standin.control.objects("audio");
    expect(takes.standin.control.objects("audio")).toHaveLength(1);
    expect(object.name.startsWith(`${takes.userId}/`)).toBe(true);
    expect(
      takes.standin.control.objectBytes("audio", object.name).equals(readFileSync(oggPath)),
    ).toBe(true);
    expect(takes.standin.control.rows("notes")).toEqual([
      expect.objectContaining({ user_id: takes.userId, status: "pending", created_via: "desktop" }),
    ]);
    expect(takes.standin.control.rows("audio_files")).toEqual([
      expect.objectContaining({ user_id: takes.userId, storage_path: object.name, source: "mic" }),
    ]);
  }

  it.each([
    ["450 x 900", NARROW],
    ["wide", WIDE],
  ])("at %s a stopped take ends as one note row and one object", async (_, viewport) => {
    const { page, host, engine } = await takes.signedInWindow(viewport);
    const oggPath = await recordAndStop(page, host);
    await uploaded(page, oggPath);

    expectOneNoteHolding(oggPath);
    expect(readFileSync(oggPath).equals(readFileSync(TONE_TAKE.ogg))).toBe(true);
    // The storage mode keeps the device's copy: the Ogg file stays (the WAV went at compression).
    expect(engine.takeFiles()).toEqual([oggPath.split("/").pop()]);
    expect(await stored(page, PENDING_KEY)).toEqual([]);
    expect(host.argsOf("set_tray_recording")).toContainEqual({ active: true });
  });

  it.each([
    ["450 x 900", NARROW],
    ["wide", WIDE],
  ])("at %s Import turns the picked file into a note and keeps the file", async (_, viewport) => {
    const { page, host, engine } = await takes.signedInWindow(viewport);
    const picked = join(takes.folder, "Interview 2025.mp3");
    writeFileSync(picked, "the user's own recording");
    let choose = (_path: string) => {};
    host.handle("plugin:dialog|open", () => new Promise((resolve) => (choose = resolve)));

    const button = page.getByRole("button", { name: "Import audio" });
    await button.click();
    await vi.waitFor(async () => expect(await button.isDisabled()).toBe(true), SETTLE);
    choose(picked);
    await page.getByText("Importing audio…").waitFor();
    await page.screenshot({ path: join(screenshots, `import-${viewport.width}.png`) });
    await vi.waitFor(() => expect(takes.standin.control.rows("notes")).toHaveLength(1), SETTLE);

    expect(host.argsOf("transcode_import_to_opus")).toEqual([{ path: picked }]);
    const [object] = takes.standin.control.objects("audio");
    expect(takes.standin.control.rows("audio_files")).toEqual([
      expect.objectContaining({
        user_id: takes.userId,
        storage_path: object.name,
        source: "upload",
        mime_type: "audio/ogg",
      }),
    ]);
    expect(
      takes.standin.control.objectBytes("audio", object.name).equals(readFileSync(TONE_TAKE.ogg)),
    ).toBe(true);
    await vi.waitFor(() => expect(engine.importFiles()).toEqual([]), SETTLE);
    expect(readFileSync(picked, "utf8")).toBe("the user's own recording");
    expect(await button.isDisabled()).toBe(false);
    expect(await stored(page, PENDING_KEY)).toEqual([]);
  });

  it("keeps one object and one note when the answer to the second PATCH is lost", async () => {
    const bigOgg = join(takes.folder, "big-take.fixture");
    writeFileSync(bigOgg, randomBytes(13 * MIB));
    const engine = new FakeRecordingEngine(takes.folder, {
      ...TONE_TAKE,
      ogg: bigOgg,
      durationSec: 600,
    });
    const { page, host } = await takes.signedInWindow(WIDE, { engine });
    takes.standin.control.clearRequests();
    takes.standin.control.injectFault({
      match: "/storage/v1/upload/resumable/",
      method: "PATCH",
      skip: 1,
      dropAnswer: true,
    });

    const oggPath = await recordAndStop(page, host);
    await uploaded(page, oggPath, LARGE_UPLOAD_SETTLE);

    expectOneNoteHolding(oggPath);
    expect(takes.standin.control.objects("audio")[0].size).toBe(13 * MIB);
    const exchange = takes.standin.control
      .requests()
      .filter((request) => request.path.startsWith("/storage/v1/upload/resumable"))
      .map((request) => request.method);
    // The lost answer's PATCH is sent again, refused as a conflict, and the offset read back;
    // a last HEAD confirms the whole upload.
    expect(exchange).toEqual(["POST", "PATCH", "PATCH", "PATCH", "HEAD", "PATCH", "HEAD"]);
  }, 150_000);

  /** Waits until the page's start-up work has looked at the engine's leftovers `times` times. */
  async function startedUp(host: DesktopHost, times: number) {
    await vi.waitFor(
      () => expect(host.argsOf("list_orphaned_recordings")).toHaveLength(times),
      SETTLE,
    );
  }

  /** The list's "Pending Uploads" section. */
  const pendingSection = (page: Page) => page.getByRole("region", { name: "Pending Uploads" });

  /** "Upload now" on the one pending row; waits for the note and the section to go. */
  async function uploadPendingRow(page: Page) {
    await page.getByRole("button", { name: "Upload now" }).click();
    await vi.waitFor(() => expect(takes.standin.control.rows("notes")).toHaveLength(1), SETTLE);
    await expect
      .poll(() => page.getByRole("heading", { name: "Pending Uploads" }).count(), SETTLE)
      .toBe(0);
  }

  it("keeps a take whose upload a quit interrupts as a pending recording, its file unswept", async () => {
    const { page, host, engine } = await takes.signedInWindow(WIDE);
    // The compression never answers: the page goes while the take is on its way to a note.
    host.handle("compress_recording_file_opus", () => new Promise(() => undefined));
    const oggPath = await recordAndStop(page, host);
    const wavPath = oggPath.replace(/\.ogg$/, ".wav");
    expect(await stored(page, PENDING_KEY)).toEqual([
      expect.objectContaining({ userId: takes.userId, filePath: wavPath, status: "uploading" }),
    ]);
    const listingsBefore = host.argsOf("list_orphaned_recordings").length;

    await page.reload();
    await page.locator('[data-page="NotesListPage"]').waitFor();
    await startedUp(host, listingsBefore + 1);

    expect(host.argsOf("cleanup_orphaned_recording_files")).toEqual([]);
    expect(engine.takeFiles()).toEqual([wavPath.split("/").pop()]);
    expect(await stored(page, PENDING_KEY)).toEqual([
      expect.objectContaining({ userId: takes.userId, filePath: wavPath, status: "pending" }),
    ]);
    expect(takes.standin.control.rows("notes")).toEqual([]);
  });

  it.each([
    ["450 x 900", NARROW],
    ["wide", WIDE],
  ])(
    "at %s a take the app quits during is offered after the restart and uploads as one note",
    async (_, viewport) => {
      const { page, host, engine } = await takes.signedInWindow(viewport);
      await page.getByRole("button", { name: "Quick note" }).click();
      await page.getByRole("button", { name: "Recording" }).waitFor();
      const [wavName] = engine.takeFiles();
      expect(await stored(page, PENDING_KEY)).toEqual([
        expect.objectContaining({ userId: takes.userId, status: "recording" }),
      ]);
      const listingsBefore = host.argsOf("list_orphaned_recordings").length;

      // The tray's Quit: the engine finishes the take and the page ends without stopping it.
      engine.finishAtExit();
      await page.reload();
      await page.locator('[data-page="NotesListPage"]').waitFor();
      await startedUp(host, listingsBefore + 1);

      await pendingSection(page).getByText("Recording — click to upload").waitFor();
      await page.screenshot({ path: join(screenshots, `quit-take-${viewport.width}.png`) });
      expect(host.argsOf("stop_recording")).toEqual([]);
      expect(engine.takeFiles()).toEqual([wavName]);
      await uploadPendingRow(page);

      const oggPath = join(takes.folder, wavName.replace(/\.wav$/, ".ogg"));
      expectOneNoteHolding(oggPath);
      expect(await stored(page, PENDING_KEY)).toEqual([]);
    },
  );

  /** The ways a running take is stopped while the recording overlay is closed. */
  const STOP_PATHS: Record<string, (page: Page, host: DesktopHost) => Promise<void>> = {
    "the indicator": (_page, host) => host.emit("velka:indicator:stop"),
    "the pill": (page) => page.getByRole("button", { name: "Stop", exact: true }).click(),
    "the tray": (_page, host) => host.emit("velka:tray:stop-note"),
    "the end of a meeting": async (_page, host) => {
      await host.emit("velka:meeting:ended", { reason: "meeting-ended" });
      await vi.waitFor(() => expect(host.windows.has("auto-stop-toast")).toBe(true), SETTLE);
      await host.emit("velka:autostop:stop-now");
    },
  };

  it.each([
    ["the indicator", "450 x 900", NARROW],
    ["the indicator", "wide", WIDE],
    ["the pill", "450 x 900", NARROW],
    ["the tray", "wide", WIDE],
    ["the end of a meeting", "wide", WIDE],
  ])(
    "a stop from %s that fails at %s opens the error view and offers the take at once",
    async (path, _, viewport) => {
      const { page, host, engine } = await takes.signedInWindow(viewport);
      await page.getByRole("button", { name: "Quick note" }).click();
      await page.getByRole("button", { name: "Recording" }).waitFor();
      await vi.waitFor(() => expect(host.windows.has("recording-indicator")).toBe(true), SETTLE);
      // The overlay is closed: the take runs in the pill and the indicator window.
      await page.keyboard.press("Escape");
      await expect.poll(() => page.getByTestId("recording-overlay").count(), SETTLE).toBe(0);
      engine.failNextStop("Failed to finalize WAV: disk full");

      await STOP_PATHS[path](page, host);

      const overlay = page.getByTestId("recording-overlay");
      await overlay.getByText("Something went wrong").waitFor();
      await overlay.getByText("Couldn't upload — please retry.").waitFor();
      await page.screenshot({ path: join(screenshots, `failed-stop-${viewport.width}.png`) });
      await overlay.getByRole("button", { name: "Close" }).last().click();
      await pendingSection(page).getByText("Upload failed — click to retry").waitFor();
      expect(await stored(page, PENDING_KEY)).toEqual([
        expect.objectContaining({
          userId: takes.userId,
          status: "failed",
          rawError: "Failed to finalize WAV: disk full",
        }),
      ]);

      await uploadPendingRow(page);
      const [oggName] = engine.takeFiles();
      expectOneNoteHolding(join(takes.folder, oggName));
    },
  );

  it.each([
    ["450 x 900", NARROW],
    ["wide", WIDE],
  ])("at %s a take saved for later shows in the list at once", async (_, viewport) => {
    const { page, host } = await takes.signedInWindow(viewport);
    takes.standin.control.injectFault({
      match: "/functions/v1/create-note-from-upload",
      method: "POST",
      status: 503,
      body: { error: "busy" },
    });
    const oggPath = await recordAndStop(page, host);
    // The failed upload shows in the list at once, as it does on its card.
    await pendingSection(page).getByText("Upload failed — click to retry").waitFor();

    await page.getByTitle("Save for later").click();

    await pendingSection(page).getByText("Recording — click to upload").waitFor();
    await page.screenshot({ path: join(screenshots, `saved-for-later-${viewport.width}.png`) });
    await uploadPendingRow(page);
    expectOneNoteHolding(oggPath);
  });

  it("keeps every take across a restart and deletes only files retired before it", async () => {
    const { page, host, engine } = await takes.signedInWindow(WIDE);
    const file = (name: string) => {
      const path = join(takes.folder, name);
      writeFileSync(path, "take");
      return path;
    };
    const pendingTake = file("velka_recording_pending.wav");
    const keptTake = file("velka_recording_kept.ogg");
    const strayTake = file("velka_recording_stray.wav");
    const retiredTake = file("velka_recording_retired.ogg");
    const row = (id: string, filePath: string) => ({
      id,
      userId: takes.userId,
      filePath,
      durationSec: 3,
      fileSize: 4,
      sampleRate: 48_000,
      createdAt: "2025-03-04T10:00:00.000Z",
      status: "pending",
    });
    await page.evaluate(
      ({ pending, kept, retired }) => {
        localStorage.setItem("velka_pending_recordings", JSON.stringify(pending));
        localStorage.setItem("velka_kept_recordings", JSON.stringify(kept));
        localStorage.setItem("velka_retired_recordings", JSON.stringify(retired));
      },
      {
        pending: [
          row("kept-row", pendingTake),
          row("gone-row", join(takes.folder, "velka_recording_gone.ogg")),
        ],
        kept: [keptTake, join(takes.folder, "velka_recording_deleted.ogg")],
        retired: [retiredTake],
      },
    );
    const listingsBefore = host.argsOf("list_orphaned_recordings").length;

    await page.reload();
    await page.locator('[data-page="NotesListPage"]').waitFor();
    await startedUp(host, listingsBefore + 1);

    expect(await stored(page, PENDING_KEY)).toEqual([row("kept-row", pendingTake)]);
    expect(existsSync(retiredTake)).toBe(false);
    expect(existsSync(strayTake)).toBe(true);
    expect(engine.takeFiles()).toEqual([
      "velka_recording_kept.ogg",
      "velka_recording_pending.wav",
      "velka_recording_stray.wav",
    ]);
    expect(await stored(page, KEPT_KEY)).toEqual([keptTake]);
    expect(await stored(page, "velka_retired_recordings")).toEqual([]);
  });
});
