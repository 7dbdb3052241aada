// The resumable upload transport against the hosted-service stand-in, with the file's chunks read
// from disk through a bridge double that answers as the native reader does. Waits run on fake
// timers: each one must hold back the next request until its full delay has passed.
import { randomBytes } from "node:crypto";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { Blob as NodeBlob } from "node:buffer";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { FaultSpec, Standin } from "../../../tools/service-standin";
import {
  installFakeBridge,
  removeFakeBridge,
  type FakeBridge,
} from "../../platform/native/testing";
import { PASSWORD, startPageStandin, stopPageStandin } from "../../platform/service/page-standin";
import { readFileChunk } from "../fake-recording-engine";

type Transport = typeof import("./index");

const MIB = 1024 * 1024;
const CHUNK = 6 * MIB;
const THIRTEEN_MIB = 13 * MIB;
const TEN_GIB = 10 * 1024 * MIB;
const RESUMABLE = "/storage/v1/upload/resumable";
const realSetTimeout = globalThis.setTimeout;
const pause = (ms: number) => new Promise((resolve) => realSetTimeout(resolve, ms));

let standin: Standin;
let transport: Transport;
let serviceClient: typeof import("../../platform/service").serviceClient;
let folder: string;
let userId: string;
/** What the transport sent to the storage: "POST {Upload-Length}", "PATCH {offset}", "HEAD". */
let sent: string[];
let sentUrls: string[];
let bridge: FakeBridge;

function traceStorageRequests() {
  const realFetch = globalThis.fetch;
  vi.spyOn(globalThis, "fetch").mockImplementation((input, init) => {
    const url = input instanceof Request ? input.url : String(input);
    if (url.includes("/storage/v1/")) {
      const headers = new Headers(init?.headers);
      const method = init?.method ?? "GET";
      const detail = url.includes("/storage/v1/object/")
        ? "object"
        : (headers.get("Upload-Offset") ?? headers.get("Upload-Length") ?? "");
      sent.push(`${method} ${detail}`.trim());
      sentUrls.push(url);
    }
    return realFetch(input, init);
  });
}

function retryWarnings(): number[] {
  return vi
    .mocked(console.warn)
    .mock.calls.map((call) => /retrying in (\d+)ms$/.exec(String(call[0]))?.[1])
    .filter((delay) => delay !== undefined)
    .map(Number);
}

/** Runs the upload to its end on fake timers. At every announced wait it checks that nothing is
 *  sent a millisecond early, then lets the wait run out. Answers the waits and the outcome. */
async function drive(upload: () => Promise<void>): Promise<{ waits: number[]; error?: unknown }> {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
  let done = false;
  let error: unknown;
  upload()
    .catch((caught: unknown) => {
      error = caught;
    })
    .finally(() => {
      done = true;
    });
  const waits: number[] = [];
  const started = performance.now();
  while (!done) {
    const announced = retryWarnings();
    if (announced.length > waits.length) {
      const delay = announced[waits.length];
      if (delay > 0) {
        const requestsBefore = standin.control.requests().length;
        await vi.advanceTimersByTimeAsync(delay - 1);
        await pause(40);
        expect(standin.control.requests().length, `sent before ${delay} ms`).toBe(requestsBefore);
      }
      await vi.advanceTimersByTimeAsync(delay > 0 ? 1 : 0);
      waits.push(delay);
      continue;
    }
    if (performance.now() - started > 30_000) throw new Error("the upload stalled");
    await pause(2);
  }
  vi.useRealTimers();
  return { waits, error };
}

function writeFile(name: string, bytes: Buffer): string {
  const path = join(folder, name);
  writeFileSync(path, bytes);
  return path;
}

/** Node's fetch sends Node's blobs (jsdom's it cannot); typed, so that the client sends the
 *  bytes as they are rather than as a form, which a page's blob upload in Chromium covers. */
const audioBlob = (bytes: Buffer | string) =>
  new NodeBlob([bytes], { type: "audio/ogg" }) as unknown as Blob;

const objectPath = () => `${userId}/3f9b2c1e-5d4a-4e7b-9c2d-1a2b3c4d5e6f/recording.ogg`;
const storedBytes = () => standin.control.objectBytes("audio", objectPath());

beforeAll(async () => {
  standin = await startPageStandin();
  folder = mkdtempSync(join(tmpdir(), "velka-upload-test-"));
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  ({ serviceClient } = await import("../../platform/service"));
  transport = await import("./index");
}, 60_000);

afterAll(async () => {
  rmSync(folder, { recursive: true, force: true });
  await stopPageStandin(standin);
});

beforeEach(async () => {
  standin.control.reset();
  userId = standin.control.addUser({ email: "ada@example.com", password: PASSWORD }).id;
  const signIn = await serviceClient.auth.signInWithPassword({
    email: "ada@example.com",
    password: PASSWORD,
  });
  expect(signIn.error).toBeNull();
  standin.control.clearRequests();
  bridge = installFakeBridge({
    commands: {
      read_recording_file_chunk: (args) => {
        const { path, offset, length } = args as { path: string; offset: number; length: number };
        return readFileChunk(path, offset, length);
      },
    },
  });
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  sent = [];
  sentUrls = [];
  traceStorageRequests();
});

afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

const PATCH_ON = (skip: number): Pick<FaultSpec, "match" | "method" | "skip"> => ({
  match: `${RESUMABLE}/`,
  method: "PATCH",
  skip,
});
const CREATE: Pick<FaultSpec, "match" | "method"> = { match: RESUMABLE, method: "POST" };
const HEAD: Pick<FaultSpec, "match" | "method"> = { match: `${RESUMABLE}/`, method: "HEAD" };
const CONFLICT = { message: "Upload-Offset conflict" };
const THREE_CHUNKS = ["PATCH 0", `PATCH ${CHUNK}`, `PATCH ${2 * CHUNK}`];
const THIRDS = [6 / 13, 12 / 13, 1];
/** The HEAD that confirms the whole upload before it counts as stored. */
const CONFIRM = "HEAD";

interface UploadCase {
  name: string;
  /** A file of this many bytes, or a blob. */
  file?: number;
  blob?: number;
  /** The size passed to the upload (a file's own size when absent). */
  declared?: number;
  setup?: (control: Standin["control"]) => void;
  sent: string[];
  waits?: number[];
  progress?: number[];
  error?: string;
}

const CASES: UploadCase[] = [
  {
    name: "13 MiB go in three PATCHes with progress after each",
    file: THIRTEEN_MIB,
    sent: [`POST ${THIRTEEN_MIB}`, ...THREE_CHUNKS, CONFIRM],
    progress: THIRDS,
  },
  {
    name: "exactly 10 GiB gets its creation request",
    file: 1024,
    declared: TEN_GIB,
    sent: [`POST ${TEN_GIB}`],
    error: `Chunk read returned 1024 bytes, expected ${CHUNK}. File may have changed on disk.`,
  },
  {
    name: "one byte over 10 GiB is refused before any request",
    file: 1024,
    declared: TEN_GIB + 1,
    sent: [],
    error:
      "File too large (10.00 GB). The upload limit is 10 GB — split the recording or contact support.",
  },
  {
    name: "a blob of 5,242,879 bytes goes through the plain upload",
    blob: 5 * MIB - 1,
    sent: ["POST object"],
  },
  {
    name: "a blob of 5,242,880 bytes goes resumably in one PATCH",
    blob: 5 * MIB,
    sent: [`POST ${5 * MIB}`, "PATCH 0", CONFIRM],
  },
  {
    name: "a relative Location is joined to the storage origin",
    file: MIB,
    setup: (control) => control.setTusLocation("relative"),
    sent: [`POST ${MIB}`, "PATCH 0", CONFIRM],
    progress: [1],
  },
  {
    name: "a 204 without Upload-Offset advances to the chunk's end",
    file: THIRTEEN_MIB,
    setup: (control) => control.injectFault({ ...PATCH_ON(0), removeHeader: "Upload-Offset" }),
    sent: [`POST ${THIRTEEN_MIB}`, ...THREE_CHUNKS, CONFIRM],
    progress: THIRDS,
  },
  {
    name: "a lost answer: the repeat gets 409, HEAD says +6 MiB, the next chunk follows",
    file: THIRTEEN_MIB,
    setup: (control) => control.injectFault({ ...PATCH_ON(1), dropAnswer: true }),
    sent: [`POST ${THIRTEEN_MIB}`, "PATCH 0", `PATCH ${CHUNK}`, `PATCH ${CHUNK}`, "HEAD"].concat(
      `PATCH ${2 * CHUNK}`,
      CONFIRM,
    ),
    waits: [500],
    progress: THIRDS,
  },
  {
    name: "a 409 whose HEAD reports the whole size ends the upload",
    file: THIRTEEN_MIB,
    setup: (control) => control.injectFault({ ...PATCH_ON(2), dropAnswer: true }),
    sent: [`POST ${THIRTEEN_MIB}`, ...THREE_CHUNKS, `PATCH ${2 * CHUNK}`, "HEAD"],
    waits: [500],
    progress: THIRDS,
  },
  {
    name: "a 409 whose HEAD reports the local offset resends the chunk once",
    file: THIRTEEN_MIB,
    setup: (control) => control.injectFault({ ...PATCH_ON(1), status: 409, body: CONFLICT }),
    sent: [`POST ${THIRTEEN_MIB}`, "PATCH 0", `PATCH ${CHUNK}`, "HEAD", `PATCH ${CHUNK}`].concat(
      `PATCH ${2 * CHUNK}`,
      CONFIRM,
    ),
    progress: THIRDS,
  },
  {
    name: "a second 409 after the resend fails",
    file: THIRTEEN_MIB,
    setup: (control) =>
      control.injectFault({ ...PATCH_ON(1), status: 409, body: CONFLICT, times: 2 }),
    sent: [`POST ${THIRTEEN_MIB}`, "PATCH 0", `PATCH ${CHUNK}`, "HEAD", `PATCH ${CHUNK}`],
    progress: [6 / 13],
    error: `TUS chunk failed at offset ${CHUNK} (409): ${JSON.stringify(CONFLICT)}`,
  },
  ...[404, 410].map((status): UploadCase => ({
    name: `a 409 whose HEAD answers ${status} loses the session`,
    file: THIRTEEN_MIB,
    setup: (control) => {
      control.injectFault({ ...PATCH_ON(1), status: 409, body: CONFLICT });
      control.injectFault({ ...HEAD, status });
    },
    sent: [`POST ${THIRTEEN_MIB}`, "PATCH 0", `PATCH ${CHUNK}`, "HEAD"],
    progress: [6 / 13],
    error: `TUS session lost after 409 at offset ${CHUNK}; restart upload`,
  })),
  {
    name: "a 503 with Retry-After 2 is repeated after 2000 ms",
    file: MIB,
    setup: (control) =>
      control.injectFault({ ...PATCH_ON(0), status: 503, retryAfter: { seconds: 2 } }),
    sent: [`POST ${MIB}`, "PATCH 0", "PATCH 0", CONFIRM],
    waits: [2000],
    progress: [1],
  },
  {
    name: "a Retry-After date that has passed repeats at once",
    file: MIB,
    setup: (control) =>
      control.injectFault({ ...CREATE, status: 429, retryAfter: { seconds: -30, asDate: true } }),
    sent: [`POST ${MIB}`, `POST ${MIB}`, "PATCH 0", CONFIRM],
    waits: [0],
    progress: [1],
  },
  {
    name: "an unreadable Retry-After falls back to the table",
    file: MIB,
    setup: (control) =>
      control.injectFault({ ...CREATE, status: 503, headers: { "Retry-After": "soon" } }),
    sent: [`POST ${MIB}`, `POST ${MIB}`, "PATCH 0", CONFIRM],
    waits: [500],
    progress: [1],
  },
  {
    name: "a 500 four times: waits 500, 1500, 4000, then the fourth answer counts",
    file: MIB,
    setup: (control) =>
      control.injectFault({ ...CREATE, status: 500, body: { message: "down" }, times: 4 }),
    sent: Array(4).fill(`POST ${MIB}`),
    waits: [500, 1500, 4000],
    error: 'TUS create failed (500): {"message":"down"}',
  },
  {
    name: "four network failures reject with the network error",
    file: MIB,
    setup: (control) => control.injectFault({ ...CREATE, drop: true, times: 4 }),
    sent: Array(4).fill(`POST ${MIB}`),
    waits: [500, 1500, 4000],
    error: "fetch failed",
  },
  {
    name: "a file shorter than measured fails at its last chunk",
    file: THIRTEEN_MIB - 100,
    declared: THIRTEEN_MIB,
    sent: [`POST ${THIRTEEN_MIB}`, "PATCH 0", `PATCH ${CHUNK}`],
    progress: [6 / 13, 12 / 13],
    error: `Chunk read returned ${MIB - 100} bytes, expected ${MIB}. File may have changed on disk.`,
  },
  {
    name: "a file whose next chunk lies past its new end fails to read it",
    file: CHUNK,
    declared: THIRTEEN_MIB,
    sent: [`POST ${THIRTEEN_MIB}`, "PATCH 0"],
    progress: [6 / 13],
    error: `Couldn't read chunk at offset ${CHUNK} (${CHUNK} bytes). The file may have been moved or deleted.`,
  },
];

describe("uploads against the service", () => {
  it.each(CASES)("$name", async (c) => {
    c.setup?.(standin.control);
    const bytes = randomBytes(c.file ?? c.blob ?? 0);
    const progress: number[] = [];
    const { waits, error } = await drive(() => {
      if (c.blob !== undefined) {
        const blob = audioBlob(bytes);
        return transport.uploadBlobResumable(blob, objectPath(), "audio/ogg");
      }
      const path = writeFile("take.ogg", bytes);
      const size = c.declared ?? bytes.length;
      return transport.uploadFileResumable(path, size, objectPath(), "audio/ogg", (fraction) =>
        progress.push(fraction),
      );
    });

    expect(sent).toEqual(c.sent);
    expect(waits).toEqual(c.waits ?? []);
    expect(progress).toHaveLength(c.progress?.length ?? 0);
    c.progress?.forEach((fraction, index) => expect(progress[index]).toBeCloseTo(fraction, 6));
    for (const url of sentUrls.filter((_url, index) => /^(PATCH|HEAD)/.test(sent[index]))) {
      expect(url.startsWith(`${standin.url}${RESUMABLE}/`)).toBe(true);
    }
    if (c.error !== undefined) {
      expect(error).toBeInstanceOf(Error);
      expect((error as Error).message).toBe(c.error);
      return;
    }
    expect(error).toBeUndefined();
    expect(storedBytes().equals(bytes)).toBe(true);
  });

  it("logs the conflict, the retry and the failure in the transport's words", async () => {
    standin.control.injectFault({ ...PATCH_ON(0), status: 503, retryAfter: { seconds: 1 } });
    standin.control.injectFault({ ...PATCH_ON(1), status: 409, body: CONFLICT, times: 2 });
    const path = writeFile("take.ogg", randomBytes(THIRTEEN_MIB));
    await drive(() => transport.uploadFileResumable(path, THIRTEEN_MIB, objectPath(), "audio/ogg"));
    expect(vi.mocked(console.warn).mock.calls.map((call) => call[0])).toEqual([
      "[upload] TUS PATCH (stream) offset=0 HTTP 503 (attempt 1/4); retrying in 1000ms",
      `[upload] TUS 409 (stream) at offset ${CHUNK} — resyncing via HEAD…`,
    ]);
    expect(vi.mocked(console.error).mock.calls.map((call) => call[0])).toEqual([
      `[upload] TUS chunk failed: offset=${CHUNK} fileSize=${THIRTEEN_MIB} status=409 body=${JSON.stringify(CONFLICT)}`,
    ]);
  });

  it("resumes after a stored PATCH whose answer was lost, writing no byte twice", async () => {
    standin.control.injectFault({ ...PATCH_ON(1), dropAnswer: true });
    const bytes = randomBytes(THIRTEEN_MIB);
    const path = writeFile("take.ogg", bytes);
    const { error } = await drive(() =>
      transport.uploadFileResumable(path, bytes.length, objectPath(), "audio/ogg"),
    );
    expect(error).toBeUndefined();
    const creations = standin.control
      .requests()
      .filter((request) => request.method === "POST" && request.path === RESUMABLE);
    expect(creations).toHaveLength(1);
    expect(storedBytes().equals(bytes)).toBe(true);
    expect(standin.control.tusWrites().map(({ from, to }) => [from, to])).toEqual([
      [0, CHUNK],
      [CHUNK, 2 * CHUNK],
      [2 * CHUNK, THIRTEEN_MIB],
    ]);
  });

  it("reads the next chunk while the PATCH before it is in flight, and each chunk once", async () => {
    standin.control.injectFault({ ...PATCH_ON(1), hold: true });
    const bytes = randomBytes(THIRTEEN_MIB);
    const path = writeFile("take.ogg", bytes);
    const readOffsets = () =>
      bridge.argsOf("read_recording_file_chunk").map((args) => (args as { offset: number }).offset);
    const upload = transport.uploadFileResumable(path, bytes.length, objectPath(), "audio/ogg");
    await expect.poll(() => standin.control.heldRequests(), { timeout: 10_000 }).toHaveLength(1);
    await expect.poll(() => readOffsets(), { timeout: 10_000 }).toEqual([0, CHUNK, 2 * CHUNK]);
    expect(sent).toEqual([`POST ${THIRTEEN_MIB}`, "PATCH 0", `PATCH ${CHUNK}`]);
    standin.control.releaseHeld();
    await upload;
    expect(readOffsets()).toEqual([0, CHUNK, 2 * CHUNK]);
    expect(storedBytes().equals(bytes)).toBe(true);
  });

  it("refuses to start without a signed-in session", async () => {
    await serviceClient.auth.signOut();
    const path = writeFile("take.ogg", randomBytes(1024));
    await expect(
      transport.uploadFileResumable(path, 1024, objectPath(), "audio/ogg"),
    ).rejects.toThrow(/^Not authenticated$/);
    await expect(
      transport.uploadBlobResumable(audioBlob("x"), objectPath(), "audio/ogg"),
    ).rejects.toThrow(/^Not authenticated$/);
    expect(sent).toEqual([]);
  });

  it("passes the plain upload's storage error on unchanged", async () => {
    standin.control.putObject("audio", objectPath(), Buffer.from("kept"));
    const blob = audioBlob(randomBytes(1024));
    await expect(
      transport.uploadBlobResumable(blob, objectPath(), "audio/ogg"),
    ).rejects.toMatchObject({ name: "StorageApiError", status: 409 });
    expect(storedBytes().toString()).toBe("kept");
  });
});

describe("deadlines and the network's return", () => {
  const FULL_CHUNK_LIMIT_MS = 60_000;
  const stallWarnings = () =>
    vi
      .mocked(console.warn)
      .mock.calls.filter((call) => String(call[0]).startsWith("[tus] PATCH made no progress"));

  /** Runs the upload on fake timers: every request the stand-in holds runs out its deadline of
   *  `limitMs`, and the wait after each stall runs out in turn, with nothing sent a millisecond
   *  early. `onStall` hears each stall once its wait has begun. */
  async function driveThroughHolds(
    upload: () => Promise<void>,
    limitMs: number,
    onStall?: () => void,
  ): Promise<{ waits: number[]; error?: unknown }> {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    let done = false;
    let error: unknown;
    upload()
      .catch((caught: unknown) => {
        error = caught;
      })
      .finally(() => {
        done = true;
      });
    let holds = 0;
    const waits: number[] = [];
    const started = performance.now();
    while (!done) {
      if (standin.control.heldRequests().length > holds) {
        holds += 1;
        await vi.advanceTimersByTimeAsync(limitMs);
        continue;
      }
      if (stallWarnings().length > waits.length) {
        onStall?.();
        const delay = [500, 1500, 4000][waits.length];
        const requestsBefore = standin.control.requests().length;
        await vi.advanceTimersByTimeAsync(delay - 1);
        await pause(40);
        expect(standin.control.requests().length, `sent before ${delay} ms`).toBe(requestsBefore);
        await vi.advanceTimersByTimeAsync(1);
        waits.push(delay);
        continue;
      }
      if (performance.now() - started > 30_000) throw new Error("the upload stalled");
      await pause(2);
    }
    vi.useRealTimers();
    return { waits, error };
  }

  it("aborts a PATCH that makes no progress within its limit, resynchronises and goes on", async () => {
    standin.control.injectFault({ ...PATCH_ON(1), hold: true });
    const bytes = randomBytes(THIRTEEN_MIB);
    const path = writeFile("take.ogg", bytes);
    const { waits, error } = await driveThroughHolds(
      () => transport.uploadFileResumable(path, bytes.length, objectPath(), "audio/ogg"),
      FULL_CHUNK_LIMIT_MS,
    );
    expect(error).toBeUndefined();
    expect(waits).toEqual([500]);
    expect(sent).toEqual([
      `POST ${THIRTEEN_MIB}`,
      "PATCH 0",
      `PATCH ${CHUNK}`,
      "HEAD",
      `PATCH ${CHUNK}`,
      `PATCH ${2 * CHUNK}`,
      CONFIRM,
    ]);
    expect(stallWarnings().map((call) => call[0])).toEqual([
      "[tus] PATCH made no progress for 60 s; resynchronising",
    ]);
    expect(storedBytes().equals(bytes)).toBe(true);
  });

  it("gives a shorter chunk its share of the limit, never under 15 s", async () => {
    standin.control.injectFault({ ...PATCH_ON(2), hold: true });
    const bytes = randomBytes(THIRTEEN_MIB);
    const path = writeFile("take.ogg", bytes);
    // The last chunk holds 1 MiB: a sixth of 60 s is 10 s, so the floor of 15 s applies.
    const { error } = await driveThroughHolds(
      () => transport.uploadFileResumable(path, bytes.length, objectPath(), "audio/ogg"),
      15_000,
    );
    expect(error).toBeUndefined();
    expect(stallWarnings().map((call) => call[0])).toEqual([
      "[tus] PATCH made no progress for 15 s; resynchronising",
    ]);
    expect(storedBytes().equals(bytes)).toBe(true);
  });

  it("fails with the stalled text after the fourth PATCH without progress", async () => {
    standin.control.injectFault({ ...PATCH_ON(1), hold: true, times: 4 });
    const path = writeFile("take.ogg", randomBytes(THIRTEEN_MIB));
    const { waits, error } = await driveThroughHolds(
      () => transport.uploadFileResumable(path, THIRTEEN_MIB, objectPath(), "audio/ogg"),
      FULL_CHUNK_LIMIT_MS,
    );
    expect(waits).toEqual([500, 1500, 4000]);
    expect(sent).toEqual([
      `POST ${THIRTEEN_MIB}`,
      "PATCH 0",
      ...Array(3)
        .fill([`PATCH ${CHUNK}`, "HEAD"])
        .flat(),
      `PATCH ${CHUNK}`,
    ]);
    expect((error as Error).message).toBe(
      `Upload stalled: TUS PATCH (stream) offset=${CHUNK} got no answer within 60 s`,
    );
  });

  it("stores the take whole when the stalled PATCH is let go after the abort", async () => {
    standin.control.injectFault({ ...PATCH_ON(1), hold: true });
    const bytes = randomBytes(THIRTEEN_MIB);
    const path = writeFile("take.ogg", bytes);
    const { error } = await driveThroughHolds(
      () => transport.uploadFileResumable(path, bytes.length, objectPath(), "audio/ogg"),
      FULL_CHUNK_LIMIT_MS,
      () => standin.control.releaseHeld(),
    );
    expect(error).toBeUndefined();
    expect(storedBytes().equals(bytes)).toBe(true);
  });

  it.each([
    ["a HEAD", HEAD],
    ["the creation", CREATE],
  ])("repeats %s that gets no answer within 30 s, as after a dropped connection", async (_, on) => {
    if (on === HEAD) standin.control.injectFault({ ...PATCH_ON(0), status: 409, body: CONFLICT });
    standin.control.injectFault({ ...on, hold: true });
    const bytes = randomBytes(MIB);
    const path = writeFile("take.ogg", bytes);
    const upload = () => transport.uploadFileResumable(path, MIB, objectPath(), "audio/ogg");
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    const finished = upload();
    await expect.poll(() => standin.control.heldRequests(), { timeout: 10_000 }).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(30_000);
    await expect.poll(() => retryWarnings(), { timeout: 10_000 }).toEqual([500]);
    await vi.advanceTimersByTimeAsync(500);
    vi.useRealTimers();
    await finished;
    expect(vi.mocked(console.warn).mock.calls.map((call) => String(call[0]))).toContainEqual(
      expect.stringMatching(/got no answer within 30 s" \(attempt 1\/4\); retrying in 500ms$/),
    );
    expect(storedBytes().equals(bytes)).toBe(true);
  });

  it("resynchronises at once when the browser comes back online", async () => {
    standin.control.injectFault({ ...PATCH_ON(1), hold: true });
    const bytes = randomBytes(THIRTEEN_MIB);
    const path = writeFile("take.ogg", bytes);
    const upload = transport.uploadFileResumable(path, bytes.length, objectPath(), "audio/ogg");
    await expect.poll(() => standin.control.heldRequests(), { timeout: 10_000 }).toHaveLength(1);
    window.dispatchEvent(new Event("online"));
    await upload;
    expect(sent).toEqual([
      `POST ${THIRTEEN_MIB}`,
      "PATCH 0",
      `PATCH ${CHUNK}`,
      "HEAD",
      `PATCH ${CHUNK}`,
      `PATCH ${2 * CHUNK}`,
      CONFIRM,
    ]);
    expect(vi.mocked(console.warn)).toHaveBeenCalledWith("[tus] back online; resynchronising");
    expect(storedBytes().equals(bytes)).toBe(true);
  });

  it("resynchronises at once when a clock check comes late after a sleep", async () => {
    standin.control.injectFault({ ...PATCH_ON(1), hold: true });
    const bytes = randomBytes(THIRTEEN_MIB);
    const path = writeFile("take.ogg", bytes);
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "Date"] });
    const upload = transport.uploadFileResumable(path, bytes.length, objectPath(), "audio/ogg");
    await expect.poll(() => standin.control.heldRequests(), { timeout: 10_000 }).toHaveLength(1);
    vi.setSystemTime(Date.now() + 10 * 60_000);
    await vi.advanceTimersByTimeAsync(5_000);
    vi.useRealTimers();
    await upload;
    expect(vi.mocked(console.warn)).toHaveBeenCalledWith("[tus] woke from sleep; resynchronising");
    expect(stallWarnings()).toEqual([]);
    expect(sent.slice(2, 5)).toEqual([`PATCH ${CHUNK}`, "HEAD", `PATCH ${CHUNK}`]);
    expect(storedBytes().equals(bytes)).toBe(true);
  });
});

describe("safeguards beyond the protocol", () => {
  let elsewhere: Server;
  let elsewhereRequests: number;

  beforeAll(async () => {
    elsewhere = createServer((_request, response) => {
      elsewhereRequests += 1;
      response.writeHead(204).end();
    });
    await new Promise<void>((resolve) => elsewhere.listen(0, "127.0.0.1", resolve));
  });
  afterAll(() => new Promise<void>((resolve) => elsewhere.close(() => resolve())));

  it.each([
    ["another port", () => `http://127.0.0.1:${(elsewhere.address() as AddressInfo).port}`],
    ["another host name", () => standin.url.replace("127.0.0.1", "localhost")],
    ["another scheme", () => standin.url.replace("http:", "https:")],
  ])("refuses a Location on %s before sending anything there", async (_case, origin) => {
    elsewhereRequests = 0;
    standin.control.injectFault({ ...CREATE, location: `${origin()}${RESUMABLE}/planted` });
    const path = writeFile("take.ogg", randomBytes(MIB));
    await expect(
      transport.uploadFileResumable(path, MIB, objectPath(), "audio/ogg"),
    ).rejects.toThrow(/^TUS create returned a Location outside the storage origin$/);
    expect(sent).toEqual([`POST ${MIB}`]);
    expect(elsewhereRequests).toBe(0);
  });

  it.each([
    ["3600 seconds", { seconds: 3600 }],
    ["a date two hours ahead", { seconds: 7200, asDate: true }],
  ])("waits at most 60 s when Retry-After says %s", async (_case, retryAfter) => {
    standin.control.injectFault({ ...PATCH_ON(0), status: 503, retryAfter });
    const bytes = randomBytes(MIB);
    const path = writeFile("take.ogg", bytes);
    const { waits, error } = await drive(() =>
      transport.uploadFileResumable(path, MIB, objectPath(), "audio/ogg"),
    );
    expect(error).toBeUndefined();
    expect(waits).toEqual([60_000]);
    expect(storedBytes().equals(bytes)).toBe(true);
  });

  const refreshes = () =>
    standin.control.requests().filter((request) => request.query === "?grant_type=refresh_token");

  it("refreshes the session once when the token expires on the service mid-upload", async () => {
    standin.control.injectFault({ ...PATCH_ON(1), hold: true });
    const bytes = randomBytes(THIRTEEN_MIB);
    const path = writeFile("take.ogg", bytes);
    const upload = transport.uploadFileResumable(path, bytes.length, objectPath(), "audio/ogg");
    await expect.poll(() => standin.control.heldRequests(), { timeout: 10_000 }).toHaveLength(1);
    standin.control.shiftClock(3600 + 60);
    standin.control.releaseHeld();
    await upload;
    expect(sent).toEqual([
      `POST ${THIRTEEN_MIB}`,
      "PATCH 0",
      `PATCH ${CHUNK}`,
      `PATCH ${CHUNK}`,
      `PATCH ${2 * CHUNK}`,
      CONFIRM,
    ]);
    expect(refreshes()).toHaveLength(1);
    expect(storedBytes().equals(bytes)).toBe(true);
  });

  it("repeats a HEAD refused for its token after refreshing the session", async () => {
    standin.control.injectFault({ ...PATCH_ON(0), status: 409, body: CONFLICT });
    standin.control.injectFault({ ...HEAD, status: 401, body: { message: "jwt expired" } });
    const bytes = randomBytes(MIB);
    const path = writeFile("take.ogg", bytes);
    await transport.uploadFileResumable(path, MIB, objectPath(), "audio/ogg");
    expect(sent).toEqual([`POST ${MIB}`, "PATCH 0", "HEAD", "HEAD", "PATCH 0", CONFIRM]);
    expect(refreshes()).toHaveLength(1);
    expect(storedBytes().equals(bytes)).toBe(true);
  });

  it.each([401, 403])("fails on a second %i after the refresh", async (status) => {
    standin.control.injectFault({ ...PATCH_ON(0), status, body: { message: "no" }, times: 2 });
    const path = writeFile("take.ogg", randomBytes(MIB));
    await expect(
      transport.uploadFileResumable(path, MIB, objectPath(), "audio/ogg"),
    ).rejects.toThrow(`TUS chunk failed at offset 0 (${status}): {"message":"no"}`);
    expect(sent).toEqual([`POST ${MIB}`, "PATCH 0", "PATCH 0"]);
    expect(refreshes()).toHaveLength(1);
  });
});
