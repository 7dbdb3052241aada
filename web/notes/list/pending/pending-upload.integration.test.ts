// The notes list's pending uploads against the hosted-service stand-in, with the recording engine
// acted out on a real folder: each row resumes at the first step it has not passed.
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../../tools/service-standin";
import { installFakeBridge, removeFakeBridge } from "../../../platform/native/testing";
import {
  PASSWORD,
  startPageStandin,
  stopPageStandin,
} from "../../../platform/service/page-standin";
import { FakeRecordingEngine } from "../../../recording/fake-recording-engine";
import type { PendingRecording } from "../../../recording/pending-recordings";
import type { RecordingResult } from "../../../recording/recording-commands";

type PendingUpload = typeof import("./pending-upload");
type Pending = typeof import("../../../recording/pending-recordings");
type ServiceClient = typeof import("../../../platform/service").serviceClient;

const CREATE_NOTE = "/functions/v1/create-note-from-upload";
const GIB = 1024 * 1024 * 1024;
const NOT_FOUND = "Recording file not found on disk. It may have been moved or deleted.";

let standin: Standin;
let pendingUpload: PendingUpload;
let pending: Pending;
let serviceClient: ServiceClient;
let folder: string;
let engine: FakeRecordingEngine;
let ada: string;
/** Sizes the engine reports instead of the file's, by path. */
let reportedSizes: Map<string, number>;

const storageRequests = () =>
  standin.control.requests().filter((request) => request.path.startsWith("/storage/v1/"));
const tusCreations = () =>
  storageRequests().filter(
    (request) => request.method === "POST" && request.path.endsWith("/resumable"),
  );
const noteCalls = () =>
  standin.control.requests().filter((request) => request.path === CREATE_NOTE);
const rows = () => pending.pendingRecordingsStore.getEveryUsersRows();
const ogg = (path: string) => path.replace(/\.wav$/, ".ogg");

/** A stopped take, waiting on the device as a pending row of Ada's with `marks`. */
function pendingTake(marks: Partial<PendingRecording> = {}): PendingRecording {
  engine.commands.start_recording({});
  const take = engine.commands.stop_recording({}) as RecordingResult;
  const row = pending.pendingRecordingsStore.add({ userId: ada, ...take });
  pending.pendingRecordingsStore.update(row.id, {
    recordedAt: "2025-03-04T10:00:00.000Z",
    ...marks,
  });
  return pending.pendingRecordingsStore.find(row.id)!;
}

/** Ada's stored copy of the row's file (compressed first), as an earlier upload left it. */
async function storedCopy(row: PendingRecording): Promise<PendingRecording> {
  const compressed = engine.commands.compress_recording_file_opus({
    path: row.filePath,
  }) as RecordingResult;
  const storagePath = `${ada}/earlier/recording.ogg`;
  const { error } = await serviceClient.storage
    .from("audio")
    .upload(storagePath, readFileSync(compressed.filePath), { contentType: "audio/ogg" });
  if (error) throw error;
  pending.pendingRecordingsStore.update(row.id, { ...compressed, storagePath });
  standin.control.clearRequests();
  return pending.pendingRecordingsStore.find(row.id)!;
}

beforeAll(async () => {
  standin = await startPageStandin();
  pendingUpload = await import("./pending-upload");
  pending = await import("../../../recording/pending-recordings");
  ({ serviceClient } = await import("../../../platform/service"));
}, 60_000);

afterAll(() => stopPageStandin(standin));

beforeEach(async () => {
  standin.control.reset();
  ada = standin.control.addUser({ email: "ada@example.com", password: PASSWORD }).id;
  localStorage.clear();
  folder = mkdtempSync(join(tmpdir(), "velka-pending-upload-test-"));
  engine = new FakeRecordingEngine(folder);
  reportedSizes = new Map();
  const bridge = installFakeBridge({ commands: engine.commands as never });
  bridge.handle(
    "recording_file_size",
    (args) =>
      reportedSizes.get(String((args as { path: string }).path)) ??
      engine.commands.recording_file_size(args as Record<string, unknown>),
  );
  bridge.handle("reveal_in_finder", () => false);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  vi.spyOn(console, "info").mockImplementation(() => undefined);
  const { error } = await serviceClient.auth.signInWithPassword({
    email: "ada@example.com",
    password: PASSWORD,
  });
  if (error) throw error;
  standin.control.clearRequests();
});

afterEach(async () => {
  vi.restoreAllMocks();
  removeFakeBridge();
  standin.control.releaseHeld();
  await serviceClient.auth.signOut();
  rmSync(folder, { recursive: true, force: true });
});

describe("retryPendingUpload resumes at the first step not passed", () => {
  it.each([
    {
      name: "a WAV take without marks is compressed, uploaded and made a note",
      prepare: async (row: PendingRecording) => row,
      uploads: 1,
      noteCalls: 1,
    },
    {
      name: "a stored upload without a note only creates the note",
      prepare: storedCopy,
      uploads: 0,
      noteCalls: 1,
    },
    {
      name: "a row whose note exists sends nothing again",
      prepare: async (row: PendingRecording) => {
        const stored = await storedCopy(row);
        pending.pendingRecordingsStore.update(row.id, { noteId: crypto.randomUUID() });
        return { ...stored, noteId: "set" };
      },
      uploads: 0,
      noteCalls: 0,
    },
  ])("$name", async ({ prepare, uploads, noteCalls: calls }) => {
    const row = await prepare(pendingTake());

    await expect(pendingUpload.retryPendingUpload(row)).resolves.toBe("uploaded");

    expect(tusCreations()).toHaveLength(uploads);
    expect(noteCalls()).toHaveLength(calls);
    expect(rows()).toEqual([]);
  });

  it("sends the note's fields with source mic and the row's recording time", async () => {
    const row = pendingTake({ recordedAt: undefined });
    await pendingUpload.retryPendingUpload(row);
    const [object] = standin.control.objects("audio");
    expect(object.name).toMatch(new RegExp(`^${ada}/[0-9a-f-]{36}/recording\\.ogg$`));
    expect(noteCalls().map((call) => call.body)).toEqual([
      {
        storagePath: object.name,
        source: "mic",
        durationSec: 1,
        fileSizeBytes: standin.control.objectBytes("audio", object.name).length,
        mimeType: "audio/ogg",
        recordedAt: row.createdAt,
        createdVia: "desktop",
      },
    ]);
  });

  it("keeps the compression's and the upload's marks when the note fails, and a retry reuses them", async () => {
    standin.control.scriptFunction("create-note-from-upload", {
      status: 500,
      body: { error: "database unavailable" },
      times: 1,
    });
    const row = pendingTake();

    await expect(pendingUpload.retryPendingUpload(row)).resolves.toBe("failed");

    const [failed] = rows();
    expect(failed).toMatchObject({
      status: "failed",
      error: "Couldn't upload — please retry.",
      rawError: "database unavailable",
      filePath: ogg(row.filePath),
      storagePath: standin.control.objects("audio")[0].name,
    });
    expect(failed.noteId).toBeUndefined();
    expect(console.error).toHaveBeenCalledWith(
      `[pending-upload] retry failed for ${row.filePath} (size=${row.fileSize}, hasStoragePath=false, hasNoteId=false): database unavailable`,
      expect.any(Error),
    );

    await expect(pendingUpload.retryPendingUpload(failed)).resolves.toBe("uploaded");
    expect(tusCreations()).toHaveLength(1);
    expect(noteCalls()).toHaveLength(2);
    expect(standin.control.rows("notes")).toHaveLength(1);
  });

  it("fails a row whose note exists but whose file is gone, and keeps it", async () => {
    const row = pendingTake();
    pending.pendingRecordingsStore.update(row.id, { noteId: crypto.randomUUID() });
    rmSync(row.filePath);

    await expect(pendingUpload.retryPendingUpload(row)).resolves.toBe("failed");

    expect(rows()).toEqual([
      expect.objectContaining({
        status: "failed",
        error: NOT_FOUND,
        rawError: "Recording file not found. It may have been deleted from disk.",
      }),
    ]);
  });

  it("accepts a file of exactly 10 GiB and refuses one byte more before any upload", async () => {
    const big = await storedCopy(pendingTake());
    pending.pendingRecordingsStore.update(big.id, { storagePath: undefined });
    reportedSizes.set(big.filePath, 10 * GIB + 1);
    await expect(pendingUpload.retryPendingUpload(big)).resolves.toBe("failed");
    expect(rows()[0]).toMatchObject({
      status: "failed",
      error: "File too large (10.00 GB). Split the recording or contact support.",
    });
    expect(storageRequests()).toEqual([]);

    reportedSizes.set(big.filePath, 10 * GIB);
    await pendingUpload.retryPendingUpload(rows()[0]);
    expect(tusCreations()).toHaveLength(1);
  });

  it.each([
    ["cloud_only", []],
    ["none", []],
    ["cloud_and_local", ["ogg"]],
    ["local_only", ["ogg"]],
  ])("leaves the files by the storage mode %s", async (mode, left) => {
    standin.control.insertRows("user_settings", [{ user_id: ada, audio_storage_mode: mode }]);
    await pendingUpload.retryPendingUpload(pendingTake());
    expect(standin.control.rows("notes")).toHaveLength(1);
    await vi.waitFor(() =>
      expect(engine.takeFiles().map((name) => name.split(".").pop())).toEqual(left),
    );
  });

  it("refuses a second retry of a row while its upload runs: one note only", async () => {
    standin.control.injectFault({ match: "/upload/resumable", method: "POST", hold: true });
    const row = pendingTake();
    const first = pendingUpload.retryPendingUpload(row);
    await vi.waitFor(() => expect(standin.control.heldRequests()).toHaveLength(1));

    await expect(pendingUpload.retryPendingUpload(row)).resolves.toBe("refused");
    pendingUpload.discardPendingUpload(row);
    expect(rows()).toHaveLength(1);

    standin.control.releaseHeld();
    await expect(first).resolves.toBe("uploaded");
    expect(noteCalls()).toHaveLength(1);
    expect(standin.control.rows("notes")).toHaveLength(1);
  });

  it("refuses a row that the recording context's upload queue carries", async () => {
    const row = pendingTake({ status: "uploading" });
    await expect(pendingUpload.retryPendingUpload(row)).resolves.toBe("refused");
    expect(standin.control.requests()).toEqual([]);
  });
});

describe("discardPendingUpload and revealPendingUpload", () => {
  it("deletes the file and the row", async () => {
    const row = pendingTake();
    pendingUpload.discardPendingUpload(row);
    expect(rows()).toEqual([]);
    await vi.waitFor(() => expect(engine.takeFiles()).toEqual([]));
  });

  it("logs a file the file manager cannot show", async () => {
    const row = pendingTake();
    await pendingUpload.revealPendingUpload(row);
    expect(console.warn).toHaveBeenCalledWith(`[pending] file not found on disk: ${row.filePath}`);
  });
});
