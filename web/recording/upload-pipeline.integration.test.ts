// The upload pipeline against the hosted-service stand-in, with the recording engine acted out on a
// real folder: takes become notes, failures become pending recordings, and retries repeat only the
// steps not yet done.
import { Blob as NodeBlob } from "node:buffer";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../tools/service-standin";
import { installFakeBridge, removeFakeBridge } from "../platform/native/testing";
import { PASSWORD, startPageStandin, stopPageStandin } from "../platform/service/page-standin";
import { FakeRecordingEngine } from "./fake-recording-engine";
import type { RecordingMarker } from "./marker-save";
import type { RecordingResult } from "./recording-commands";
import type { UploadItem } from "./upload-item";

type Pipeline = typeof import("./upload-pipeline");
type Pending = typeof import("./pending-recordings");
type ServiceClient = typeof import("../platform/service").serviceClient;

const CREATE_NOTE = "/functions/v1/create-note-from-upload";
const TEXT = {
  connection: "Connection issue. Check your internet and retry.",
  other: "Couldn't upload — please retry.",
  signIn: "Sign-in expired. Please sign in again, then retry.",
  notFound: "Recording file not found on disk. It may have been moved or deleted.",
};

let standin: Standin;
let pipeline: Pipeline;
let pending: Pending;
let serviceClient: ServiceClient;
let folder: string;
let engine: FakeRecordingEngine;
let ada: string;
let bob: string;

/** The provider's list as the pipeline sees it, with every list it published. */
function newQueue() {
  const published: UploadItem[][] = [];
  const queue = {
    latest: { current: [] as UploadItem[] },
    publish: (list: UploadItem[]) => published.push(list),
  };
  return { queue, published };
}

/** A take started and stopped on the engine, queued as the recording controller queues it. */
function stoppedTake(
  queue: ReturnType<typeof newQueue>["queue"],
  fields: Partial<UploadItem> = {},
) {
  engine.commands.start_recording({});
  const result = engine.commands.stop_recording({}) as RecordingResult;
  const item: UploadItem = {
    id: crypto.randomUUID(),
    ...result,
    recordingStartedAt: Date.parse("2025-03-04T10:00:00.000Z"),
    userId: ada,
    status: "uploading",
    progressLabel: "Compressing audio…",
    progressFraction: 0,
    markers: [],
    markersSaved: false,
    ...fields,
  };
  pipeline.addUpload(queue, item);
  return item;
}

const ogg = (item: UploadItem) => item.filePath.replace(/\.wav$/, ".ogg");
const storageRequests = () =>
  standin.control.requests().filter((request) => request.path.startsWith("/storage/v1/"));
const tusCreations = () =>
  storageRequests().filter(
    (request) => request.method === "POST" && request.path.endsWith("/resumable"),
  );
const noteCalls = () =>
  standin.control.requests().filter((request) => request.path === CREATE_NOTE);
const pendingRows = () => pending.pendingRecordingsStore.getEveryUsersRows();

async function signIn(email: string) {
  const { error } = await serviceClient.auth.signInWithPassword({ email, password: PASSWORD });
  if (error) throw error;
}

/** Makes every request to the service fail as an unreachable network does. */
function goOffline() {
  const realFetch = globalThis.fetch;
  const spy = vi
    .spyOn(globalThis, "fetch")
    .mockImplementation((input, init) =>
      String(input instanceof Request ? input.url : input).startsWith(standin.url)
        ? Promise.reject(new TypeError("Failed to fetch"))
        : realFetch(input, init),
    );
  return () => spy.mockRestore();
}

beforeAll(async () => {
  standin = await startPageStandin();
  pipeline = await import("./upload-pipeline");
  pending = await import("./pending-recordings");
  ({ serviceClient } = await import("../platform/service"));
}, 60_000);

afterAll(() => stopPageStandin(standin));

beforeEach(async () => {
  standin.control.reset();
  ada = standin.control.addUser({ email: "ada@example.com", password: PASSWORD }).id;
  bob = standin.control.addUser({ email: "bob@example.com", password: PASSWORD }).id;
  localStorage.clear();
  folder = mkdtempSync(join(tmpdir(), "velka-pipeline-test-"));
  engine = new FakeRecordingEngine(folder);
  const commands = Object.fromEntries(
    Object.entries(engine.commands).map(([name, command]) => [
      name,
      (args: unknown) => command((args ?? {}) as Record<string, unknown>),
    ]),
  );
  installFakeBridge({ commands });
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  vi.spyOn(console, "info").mockImplementation(() => undefined);
  await signIn("ada@example.com");
  standin.control.clearRequests();
});

afterEach(async () => {
  vi.restoreAllMocks();
  removeFakeBridge();
  standin.control.releaseHeld();
  await serviceClient.auth.signOut();
  rmSync(folder, { recursive: true, force: true });
});

describe("runUpload", () => {
  it("compresses, uploads, creates the note and keeps the Ogg copy in cloud_and_local", async () => {
    const { queue, published } = newQueue();
    const item = stoppedTake(queue);

    await pipeline.runUpload(queue, item.id);

    expect(queue.latest.current).toEqual([]);
    const [object] = standin.control.objects("audio");
    expect(object.name).toMatch(new RegExp(`^${ada}/[0-9a-f-]{36}/recording\\.ogg$`));
    expect(standin.control.objectBytes("audio", object.name).equals(readFileSync(ogg(item)))).toBe(
      true,
    );
    expect(noteCalls().map((call) => call.body)).toEqual([
      {
        storagePath: object.name,
        source: "mic",
        durationSec: 1,
        fileSizeBytes: readFileSync(ogg(item)).length,
        mimeType: "audio/ogg",
        recordedAt: "2025-03-04T10:00:00.000Z",
        createdVia: "desktop",
      },
    ]);
    expect(Object.keys(noteCalls()[0].body as object)).toEqual([
      "storagePath",
      "source",
      "durationSec",
      "fileSizeBytes",
      "mimeType",
      "recordedAt",
      "createdVia",
    ]);
    expect(standin.control.rows("notes")).toHaveLength(1);
    expect(standin.control.rows("audio_files")).toEqual([
      expect.objectContaining({ user_id: ada, storage_path: object.name }),
    ]);
    expect(engine.takeFiles()).toEqual([ogg(item).split("/").pop()]);
    expect(pending.keptRecordings.getAll()).toEqual([ogg(item)]);
    expect(pendingRows()).toEqual([]);

    const labels = published.flatMap((list) => list.map((entry) => entry.progressLabel));
    expect([...new Set(labels)]).toEqual([
      "Compressing audio…",
      "Preparing upload…",
      "Uploading audio…",
      "Uploading audio… 100%",
      "Creating note…",
    ]);
  });

  it.each([
    ["cloud_only", []],
    ["none", []],
    ["local_only", ["ogg"]],
  ])("leaves the take's files by the storage mode %s", async (mode, left) => {
    standin.control.insertRows("user_settings", [{ user_id: ada, audio_storage_mode: mode }]);
    const { queue } = newQueue();
    stoppedTake(queue);
    await pipeline.runUpload(queue, queue.latest.current[0].id);
    expect(standin.control.rows("notes")).toHaveLength(1);
    await vi.waitFor(() =>
      expect(engine.takeFiles().map((name) => name.split(".").pop())).toEqual(left),
    );
  });

  it("deletes an import's own copy after success even where the mode keeps copies", async () => {
    const { queue } = newQueue();
    const take = stoppedTake(queue, { source: "upload", ownsUploadFile: true, durationSec: 0 });
    await pipeline.runUpload(queue, take.id);
    expect(noteCalls()[0].body).toMatchObject({
      source: "upload",
      durationSec: 0,
      mimeType: "audio/wav",
    });
    await vi.waitFor(() => expect(engine.takeFiles()).toEqual([]));
  });

  it("fails offline at the first request, keeps a failed row, and on Retry makes the note", async () => {
    const { queue } = newQueue();
    const item = stoppedTake(queue, { linkedEventId: "evt-gone" });
    const online = goOffline();
    await pipeline.runUpload(queue, item.id);
    online();

    const [failed] = queue.latest.current;
    expect(failed).toMatchObject({
      status: "error",
      errorMessage: TEXT.connection,
      progressFraction: 0,
    });
    expect(pendingRows()).toEqual([
      expect.objectContaining({
        id: failed.pendingId,
        userId: ada,
        filePath: ogg(item),
        status: "failed",
        error: TEXT.connection,
        linkedEventId: "evt-gone",
        recordedAt: "2025-03-04T10:00:00.000Z",
      }),
    ]);
    expect(pendingRows()[0]).not.toHaveProperty("rawError");

    await pipeline.retryUpload(queue, item.id);
    expect(queue.latest.current).toEqual([]);
    expect(pendingRows()).toEqual([]);
    expect(standin.control.rows("notes")).toHaveLength(1);
    expect(standin.control.objects("audio")).toHaveLength(1);
  });

  it("after a failed note creation, a Retry sends the same storagePath without uploading again", async () => {
    standin.control.scriptFunction("create-note-from-upload", {
      status: 500,
      body: { error: "database unavailable" },
      times: 1,
    });
    const { queue } = newQueue();
    const item = stoppedTake(queue);
    await pipeline.runUpload(queue, item.id);
    expect(queue.latest.current[0]).toMatchObject({ status: "error", errorMessage: TEXT.other });
    expect(console.error).toHaveBeenCalledWith(
      "[recording-upload] database unavailable",
      expect.any(Error),
    );
    const storagePath = queue.latest.current[0].storagePath;
    expect(pendingRows()[0]).toMatchObject({ storagePath, status: "failed" });

    await pipeline.retryUpload(queue, item.id);
    expect(tusCreations()).toHaveLength(1);
    expect(noteCalls().map((call) => (call.body as { storagePath: string }).storagePath)).toEqual([
      storagePath,
      storagePath,
    ]);
    expect(standin.control.rows("notes")).toHaveLength(1);
    expect(queue.latest.current).toEqual([]);
  });

  it("after the note, a refused marker write fails the item; Retry writes the markers once", async () => {
    const image = new NodeBlob([Buffer.from("png bytes")], { type: "image/png" });
    const markers: RecordingMarker[] = [
      { ...marker("5e0c9a9e-1111-4c1d-8d5e-000000000001", "tag"), label: "Highlight" },
      { ...marker("5e0c9a9e-1111-4c1d-8d5e-000000000002", "image"), imageBlob: image as Blob },
    ];
    standin.control.injectFault({ match: "/rest/v1/recording_markers", status: 503 });
    const { queue } = newQueue();
    const item = stoppedTake(queue, { markers });
    await pipeline.runUpload(queue, item.id);
    expect(queue.latest.current[0]).toMatchObject({ status: "error", markersSaved: false });
    expect(console.warn).toHaveBeenCalledWith("Failed to save markers:", expect.anything());
    expect(standin.control.rows("notes")).toHaveLength(1);

    await pipeline.retryUpload(queue, item.id);
    expect(queue.latest.current).toEqual([]);
    expect(tusCreations()).toHaveLength(1);
    expect(noteCalls()).toHaveLength(1);
    const [note] = standin.control.rows("notes");
    const imagePath = `${ada}/${note.id}/5e0c9a9e-1111-4c1d-8d5e-000000000002.png`;
    expect(standin.control.objects("marker-images").map((object) => object.name)).toEqual([
      imagePath,
    ]);
    expect(
      standin.control.rows("recording_markers").map(({ id, type, label, image_storage_path }) => ({
        id,
        type,
        label,
        image_storage_path,
      })),
    ).toEqual([
      { id: markers[0].id, type: "tag", label: "Highlight", image_storage_path: null },
      { id: markers[1].id, type: "image", label: null, image_storage_path: imagePath },
    ]);
  });

  it("stops without a note when the item is discarded while its upload is held", async () => {
    standin.control.injectFault({ match: "/upload/resumable", method: "POST", hold: true });
    const { queue } = newQueue();
    const item = stoppedTake(queue);
    const run = pipeline.runUpload(queue, item.id);
    await vi.waitFor(() => expect(standin.control.heldRequests()).toHaveLength(1));

    pipeline.discardUpload(queue, item.id);
    expect(queue.latest.current).toEqual([]);
    standin.control.releaseHeld();
    await run;

    expect(noteCalls()).toEqual([]);
    expect(standin.control.rows("notes")).toEqual([]);
    expect(pendingRows()).toEqual([]);
    expect(engine.takeFiles()).toEqual([]);
  });

  it("fails a Retry whose compressed file vanished before any request", async () => {
    standin.control.injectFault({ match: "/upload/resumable", method: "POST", status: 400 });
    const { queue } = newQueue();
    const item = stoppedTake(queue);
    await pipeline.runUpload(queue, item.id);
    expect(queue.latest.current[0]).toMatchObject({ status: "error", filePath: ogg(item) });
    rmSync(ogg(item));
    standin.control.clearRequests();

    await pipeline.retryUpload(queue, item.id);
    expect(queue.latest.current[0]).toMatchObject({ status: "error", errorMessage: TEXT.notFound });
    expect(storageRequests()).toEqual([]);
    expect(pendingRows()).toEqual([
      expect.objectContaining({ status: "failed", error: TEXT.notFound, filePath: ogg(item) }),
    ]);
  });

  it("uploads two takes at once, each with its own progress", async () => {
    const { queue, published } = newQueue();
    const first = stoppedTake(queue);
    const second = stoppedTake(queue);
    await Promise.all([pipeline.runUpload(queue, first.id), pipeline.runUpload(queue, second.id)]);

    expect(queue.latest.current).toEqual([]);
    expect(standin.control.rows("notes")).toHaveLength(2);
    expect(new Set(standin.control.rows("audio_files").map((row) => row.storage_path)).size).toBe(
      2,
    );
    // At some moment both items were in flight, each at its own step.
    const bothUploading = published.some(
      (list) =>
        list.length === 2 && list.every((entry) => entry.progressLabel !== "Compressing audio…"),
    );
    expect(bothUploading).toBe(true);
  });

  it("refuses to upload an item for another user than the one signed in", async () => {
    const { queue } = newQueue();
    const item = stoppedTake(queue);
    await serviceClient.auth.signOut();
    await signIn("bob@example.com");
    standin.control.clearRequests();

    await pipeline.runUpload(queue, item.id);
    expect(queue.latest.current[0]).toMatchObject({ status: "error", errorMessage: TEXT.signIn });
    expect(storageRequests()).toEqual([]);
    expect(pending.pendingRecordingsStore.getAll(bob)).toEqual([]);
    expect(pending.pendingRecordingsStore.getAll(ada)).toEqual([
      expect.objectContaining({ status: "failed", error: TEXT.signIn }),
    ]);
  });

  it("shows a refused foreign storagePath as a failed upload and logs the service's text", async () => {
    const { queue } = newQueue();
    const foreign = `${bob}/0c6d1b7e-2a7f-4a43-9f0e-3d2b1c4e5f60/recording.ogg`;
    standin.control.putObject("audio", foreign, Buffer.from("bob's"));
    const item = stoppedTake(queue, { storagePath: foreign });

    await pipeline.runUpload(queue, item.id);
    expect(queue.latest.current[0]).toMatchObject({ status: "error", errorMessage: TEXT.other });
    expect(console.error).toHaveBeenCalledWith(
      "[recording-upload] storagePath is outside your folder",
      expect.any(Error),
    );
    expect(standin.control.rows("notes")).toEqual([]);
  });
});

describe("saveUploadForLater", () => {
  it("hands a failed item over as a pending row with its marks", async () => {
    standin.control.scriptFunction("create-note-from-upload", { status: 500, body: {}, times: 1 });
    const { queue } = newQueue();
    const item = stoppedTake(queue);
    await pipeline.runUpload(queue, item.id);
    const { storagePath, pendingId } = queue.latest.current[0];

    pipeline.saveUploadForLater(queue, item.id);
    expect(queue.latest.current).toEqual([]);
    expect(pendingRows()).toEqual([
      expect.objectContaining({ id: pendingId, status: "pending", storagePath, userId: ada }),
    ]);
    expect(pendingRows()[0]).not.toHaveProperty("error");
    expect(existsSync(ogg(item))).toBe(true);
  });

  it("adds a row for an item that never failed", () => {
    const { queue } = newQueue();
    const item = stoppedTake(queue, { linkedEventId: "evt-1" });
    pipeline.saveUploadForLater(queue, item.id);
    expect(pendingRows()).toEqual([
      expect.objectContaining({
        filePath: item.filePath,
        status: "pending",
        linkedEventId: "evt-1",
        recordedAt: "2025-03-04T10:00:00.000Z",
      }),
    ]);
  });
});

function marker(id: string, type: RecordingMarker["type"]): RecordingMarker {
  return {
    id,
    timestampSec: 65,
    type,
    label: null,
    imageBlob: null,
    imagePreviewUrl: null,
    color: null,
    context: null,
    summary: null,
  };
}
