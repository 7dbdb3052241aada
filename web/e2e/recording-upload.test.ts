// A take from "Quick note" to a note, in the built main window in Chromium against the stand-in,
// with a scripted desktop host whose fake engine records fixture files: the stopped take ends as
// one note and one stored object, also when an answer of the upload is lost; and the start-up
// sweep keeps the files that pending recordings and kept copies name.
import { randomBytes } from "node:crypto";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { FakeRecordingEngine, TONE_TAKE } from "../recording/fake-recording-engine";
import type { DesktopHost } from "./desktop-host";
import { adaSuite } from "./ada-suite";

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

  /** "Quick note", then Stop from the recording indicator; answers the take's Ogg file. */
  async function recordAndStop(page: Page, host: DesktopHost): Promise<string> {
    await page.getByRole("button", { name: "Quick note" }).click();
    await page.getByRole("button", { name: "Recording" }).waitFor();
    await vi.waitFor(() => expect(host.windows.has("recording-indicator")).toBe(true), SETTLE);
    await host.emit("velka:indicator:stop");
    await page.getByRole("button", { name: "Quick note" }).waitFor();
    const compressed = await vi.waitFor(() => {
      const [call] = host.argsOf("compress_recording_file_opus") as Array<{ path: string }>;
      expect(call).toBeDefined();
      return call.path;
    }, SETTLE);
    return compressed.replace(/\.wav$/, ".ogg");
  }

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
    expect(takes.failures).toEqual([]);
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
    expect(takes.failures).toEqual([]);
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
    expect(takes.failures).toEqual([]);
  }, 150_000);

  it("keeps a take whose upload a quit interrupts as a pending recording, its file unswept", async () => {
    const { page, host, engine } = await takes.signedInWindow(WIDE);
    // The compression never answers: the page goes while the take is on its way to a note.
    host.handle("compress_recording_file_opus", () => new Promise(() => undefined));
    const oggPath = await recordAndStop(page, host);
    const wavPath = oggPath.replace(/\.ogg$/, ".wav");
    expect(await stored(page, PENDING_KEY)).toEqual([
      expect.objectContaining({ userId: takes.userId, filePath: wavPath, status: "uploading" }),
    ]);
    const sweepsBefore = host.argsOf("cleanup_orphaned_recording_files").length;

    await page.reload();
    await page.locator('[data-page="NotesListPage"]').waitFor();
    await vi.waitFor(
      () => expect(host.argsOf("cleanup_orphaned_recording_files")).toHaveLength(sweepsBefore + 1),
      SETTLE,
    );

    expect(host.argsOf("cleanup_orphaned_recording_files").at(-1)).toEqual({
      keepPaths: [wavPath],
    });
    expect(engine.takeFiles()).toEqual([wavPath.split("/").pop()]);
    expect(await stored(page, PENDING_KEY)).toEqual([
      expect.objectContaining({ userId: takes.userId, filePath: wavPath, status: "pending" }),
    ]);
    expect(takes.standin.control.rows("notes")).toEqual([]);
    expect(takes.failures).toEqual([]);
  });

  it("keeps pending and kept files across a restart and sweeps a take nothing names", async () => {
    const { page, host, engine } = await takes.signedInWindow(WIDE);
    const file = (name: string) => {
      const path = join(takes.folder, name);
      writeFileSync(path, "take");
      return path;
    };
    const pendingTake = file("velka_recording_pending.wav");
    const keptTake = file("velka_recording_kept.ogg");
    const strayTake = file("velka_recording_stray.wav");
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
      ({ pending, kept }) => {
        localStorage.setItem("velka_pending_recordings", JSON.stringify(pending));
        localStorage.setItem("velka_kept_recordings", JSON.stringify(kept));
      },
      {
        pending: [
          row("kept-row", pendingTake),
          row("gone-row", join(takes.folder, "velka_recording_gone.ogg")),
        ],
        kept: [keptTake, join(takes.folder, "velka_recording_deleted.ogg")],
      },
    );
    const sweepsBefore = host.argsOf("cleanup_orphaned_recording_files").length;

    await page.reload();
    await page.locator('[data-page="NotesListPage"]').waitFor();
    await vi.waitFor(async () => {
      expect(host.argsOf("cleanup_orphaned_recording_files")).toHaveLength(sweepsBefore + 1);
      expect(await stored(page, PENDING_KEY)).toEqual([row("kept-row", pendingTake)]);
    }, SETTLE);

    expect(existsSync(strayTake)).toBe(false);
    expect(engine.takeFiles()).toEqual(["velka_recording_kept.ogg", "velka_recording_pending.wav"]);
    expect(await stored(page, KEPT_KEY)).toEqual([keptTake]);
    expect(takes.failures).toEqual([]);
  });
});
