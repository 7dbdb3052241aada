import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../platform/native/testing";
import {
  cleanupOrphanedRecordings,
  describeUploadError,
  errorToText,
  isEmptyRecordingError,
  KEPT_RECORDINGS_KEY,
  keptRecordings,
  PENDING_RECORDINGS_KEY,
  pendingRecordingsStore,
  preferPendingRow,
  recordingBaseName,
  RETIRED_RECORDINGS_KEY,
  retiredRecordings,
  retireRecordingFile,
  UPLOAD_ERROR_TEXTS as TEXT,
  type PendingRecording,
} from "./pending-recordings";

const stored = () => JSON.parse(localStorage.getItem(PENDING_RECORDINGS_KEY) ?? "null");
const store = (rows: unknown) => localStorage.setItem(PENDING_RECORDINGS_KEY, JSON.stringify(rows));

function row(fields: Partial<PendingRecording>): PendingRecording {
  return {
    id: "r1",
    userId: "ada",
    filePath: "/rec/velka_recording_1.wav",
    durationSec: 3,
    fileSize: 100,
    sampleRate: 48_000,
    createdAt: "2025-03-04T10:00:00.000Z",
    status: "failed",
    ...fields,
  };
}

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  vi.spyOn(console, "info").mockImplementation(() => undefined);
});

afterEach(() => {
  vi.restoreAllMocks();
  removeFakeBridge();
});

describe("describeUploadError", () => {
  it.each([
    ["Not authenticated", TEXT.signIn],
    ["Invalid JWT", TEXT.signIn],
    ["jwt expired", TEXT.signIn],
    ["TUS chunk failed at offset 0 (401): refused", TEXT.signIn],
    // A status in parentheses, not any 401 inside a number.
    ["Couldn't read chunk at offset 44040192 (6291456 bytes).", TEXT.chunkRead],
    ["TUS create failed (413): too big", TEXT.tooLarge],
    [
      "File too large (812.3 MB). Increase the global file size limit in Supabase Dashboard → Project Settings → Storage.",
      TEXT.tooLarge,
    ],
    [
      "File too large (10.50 GB). Split the recording or contact support.",
      "File too large (10.50 GB). Split the recording or contact support.",
    ],
    [
      "File too large (12.00 GB). The upload limit is 10 GB — split the recording or contact support.",
      "File too large (12.00 GB). The upload limit is 10 GB — split the recording or contact support.",
    ],
    ["WAV is empty (no audio samples)", TEXT.empty],
    ["Recording file not found on disk.", TEXT.notFound],
    ["failed to open WAV: No such file or directory", TEXT.notFound],
    ["Chunk read returned 3 bytes, expected 9. File may have changed on disk.", TEXT.notFound],
    ["read x.wav: no such file", TEXT.notFound],
    ["opus_encode failed: code -3", TEXT.compression],
    ["opus_encoder_create failed: code -1", TEXT.compression],
    ["TUS create failed (429): slow down", TEXT.rateLimited],
    ["Rate limit reached", TEXT.rateLimited],
    ["TUS chunk failed at offset 6291456 (409): offset", TEXT.interrupted],
    ["Upload session lost", TEXT.interrupted],
    ["TypeError: Failed to fetch", TEXT.connection],
    ["Load failed", TEXT.connection],
    ["net::ERR_INTERNET_DISCONNECTED", TEXT.connection],
    ["TUS create failed (503): busy", TEXT.service],
    ["Internal server error", TEXT.service],
    ["request timed out", TEXT.timedOut],
    ["Upload stalled: TUS PATCH (stream) offset=6291456 got no answer within 60 s", TEXT.stalled],
    ["Upload stalled: create-note-from-upload got no answer within 30 s", TEXT.stalled],
    ["TUS offset conflict: the server stays at offset 0 after the last chunk", TEXT.interrupted],
    ["something odd", TEXT.other],
    // Precedence: the first rule that matches wins.
    ["Not authenticated (503)", TEXT.signIn],
    ["File too large (413) conflict", TEXT.tooLarge],
    ["session lost: failed to fetch", TEXT.interrupted],
    ["(502) timeout", TEXT.service],
  ])("maps %j", (raw, text) => {
    expect(describeUploadError(new Error(raw))).toBe(text);
  });

  it("logs the raw text under its tag before mapping", () => {
    const error = new Error("TUS create failed (503): busy");
    describeUploadError(error, "stop-upload");
    describeUploadError(error);
    expect(vi.mocked(console.error).mock.calls).toEqual([
      ["[stop-upload] TUS create failed (503): busy", error],
      ["[upload] TUS create failed (503): busy", error],
    ]);
  });

  it("maps an object without a message through its JSON form, and nothing as other", () => {
    expect(describeUploadError({ status: 409 })).toBe(TEXT.other);
    expect(describeUploadError({ code: "(429)" })).toBe(TEXT.rateLimited);
    expect(describeUploadError(undefined)).toBe(TEXT.other);
  });
});

describe("errorToText", () => {
  const circular: Record<string, unknown> = {};
  circular.self = circular;
  it.each([
    [new Error("boom"), "boom"],
    ["plain", "plain"],
    [{ message: "from object" }, "from object"],
    [{ code: 7 }, '{"code":7}'],
    [circular, "[object Object]"],
    [null, ""],
    [undefined, ""],
    [42, "42"],
  ])("gives %j as %j", (error, text) => {
    expect(errorToText(error)).toBe(text);
  });
});

describe("isEmptyRecordingError", () => {
  it.each([
    ["WAV is empty (no audio samples)", true],
    [TEXT.empty, true],
    ["This recording is EMPTY (NO AUDIO", true],
    ["Couldn't upload — please retry.", false],
    ["", false],
    [undefined, false],
  ])("%j is %s", (text, empty) => {
    expect(isEmptyRecordingError(text)).toBe(empty);
  });
});

describe("recordingBaseName", () => {
  it.each([
    ["/rec/velka_recording_20250304.wav", "velka_recording_20250304"],
    ["C:\\rec\\velka_recording_20250304.OGG", "velka_recording_20250304"],
    ["/rec/velka_recording_1", "velka_recording_1"],
    ["/rec/velka_import_talk_1.ogg", "/rec/velka_import_talk_1.ogg"],
    ["/rec/.velka_recording", "/rec/.velka_recording"],
    ["/rec/a.b/velka_recording_2.tar.wav", "velka_recording_2.tar"],
  ])("%s -> %s", (path, key) => {
    expect(recordingBaseName(path)).toBe(key);
  });
});

describe("preferPendingRow", () => {
  const a = row({ id: "a", createdAt: "2025-03-04T10:00:00.000Z" });
  const b = row({ id: "b", createdAt: "2025-03-04T09:00:00.000Z" });
  it.each([
    ["the one with a note", { noteId: "n" }, {}, "a"],
    ["the note over an upload", { storagePath: "s" }, { noteId: "n" }, "b"],
    ["the one with an upload", {}, { storagePath: "s" }, "b"],
    ["the upload over an Ogg file", { storagePath: "s" }, { filePath: "/x.ogg" }, "a"],
    ["the Ogg file", {}, { filePath: "/rec/velka_recording_1.ogg" }, "b"],
    ["else the older", {}, {}, "b"],
    [
      "a when both have notes and are as old",
      { noteId: "n" },
      { noteId: "m", createdAt: a.createdAt },
      "a",
    ],
  ])("keeps %s", (_, aFields, bFields, winner) => {
    expect(preferPendingRow({ ...a, ...aFields }, { ...b, ...bFields }).id).toBe(winner);
  });
});

const fields = {
  userId: "ada",
  filePath: "/rec/velka_recording_1.wav",
  durationSec: 3,
  fileSize: 100,
  sampleRate: 48_000,
};

describe("pendingRecordingsStore", () => {
  it("puts a new row first and answers an existing row of the same take unchanged", () => {
    const first = pendingRecordingsStore.add(fields);
    const other = pendingRecordingsStore.add({ ...fields, filePath: "/rec/velka_import_a.ogg" });
    expect(first).toMatchObject({ ...fields, status: "pending" });
    const before = localStorage.getItem(PENDING_RECORDINGS_KEY);
    const again = pendingRecordingsStore.add({ ...fields, filePath: "/rec/velka_recording_1.ogg" });
    expect(again).toEqual(first);
    expect(localStorage.getItem(PENDING_RECORDINGS_KEY)).toBe(before);
    expect(stored().map((entry: PendingRecording) => entry.id)).toEqual([other.id, first.id]);
  });

  it("reads a damaged value as empty and leaves it until the next write", () => {
    localStorage.setItem(PENDING_RECORDINGS_KEY, "{not json");
    expect(pendingRecordingsStore.getAll("ada")).toEqual([]);
    expect(localStorage.getItem(PENDING_RECORDINGS_KEY)).toBe("{not json");
    store({ not: "an array" });
    expect(pendingRecordingsStore.getCount("ada")).toBe(0);
  });

  it("renews repeated ids and writes the repaired list", () => {
    store([
      row({ id: "same", filePath: "/rec/velka_recording_1.wav" }),
      row({ id: "same", filePath: "/rec/velka_recording_2.wav" }),
    ]);
    const rows = pendingRecordingsStore.getAll("ada");
    expect(rows.map((entry) => entry.filePath)).toEqual([
      "/rec/velka_recording_1.wav",
      "/rec/velka_recording_2.wav",
    ]);
    expect(rows[0].id).toBe("same");
    expect(rows[1].id).not.toBe("same");
    expect(stored()).toEqual(rows);
  });

  it("collapses the rows of one take into the one that got furthest, in stored order", () => {
    store([
      row({ id: "import", filePath: "/rec/velka_import_a.ogg" }),
      row({ id: "newer-bare", filePath: "/rec/velka_recording_1.ogg", createdAt: "2025-03-05" }),
      "not a row",
      row({ id: "uploaded", filePath: "/rec/velka_recording_1.wav", storagePath: "ada/x.ogg" }),
      row({ id: "no-file", filePath: undefined as unknown as string }),
    ]);
    expect(pendingRecordingsStore.getAll("ada").map((entry) => entry.id)).toEqual([
      "import",
      "uploaded",
    ]);
    expect(stored().map((entry: PendingRecording) => entry.id)).toEqual(["import", "uploaded"]);
  });

  it("lists only the given user's rows; find sees every row", () => {
    store([row({ id: "a", userId: "ada" }), row({ id: "b", userId: "bob", filePath: "/b.ogg" })]);
    expect(pendingRecordingsStore.getAll("bob").map((entry) => entry.id)).toEqual(["b"]);
    expect(pendingRecordingsStore.getCount("ada")).toBe(1);
    expect(pendingRecordingsStore.find("b")?.userId).toBe("bob");
    expect(pendingRecordingsStore.getEveryUsersRows()).toHaveLength(2);
  });

  it("updates, marks failed, removes and removes by predicate", () => {
    store([
      row({ id: "a", rawError: "raw" }),
      row({ id: "b", filePath: "/rec/velka_import_b.ogg" }),
    ]);
    pendingRecordingsStore.update("a", { storagePath: "ada/1/recording.ogg", id: "x" } as never);
    pendingRecordingsStore.markFailed("a", "Upload was interrupted. Please retry.");
    expect(pendingRecordingsStore.find("a")).toEqual(
      row({
        id: "a",
        storagePath: "ada/1/recording.ogg",
        status: "failed",
        error: "Upload was interrupted. Please retry.",
      }),
    );
    const before = localStorage.getItem(PENDING_RECORDINGS_KEY);
    pendingRecordingsStore.update("missing", { noteId: "n" });
    expect(pendingRecordingsStore.removeWhere(() => false)).toBe(0);
    expect(localStorage.getItem(PENDING_RECORDINGS_KEY)).toBe(before);
    expect(pendingRecordingsStore.removeWhere((entry) => entry.id === "b")).toBe(1);
    pendingRecordingsStore.remove("a");
    expect(stored()).toEqual([]);
  });

  it("lets a failing write reach the caller", () => {
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new DOMException("full", "QuotaExceededError");
    });
    expect(() => pendingRecordingsStore.add(fields)).toThrow("full");
  });
});

describe("cleanupOrphanedRecordings", () => {
  /** A bridge whose files are `present`; the engine's leftovers are `leftovers`. */
  function engine(present: string[], leftovers: string[] | Error = []) {
    return installFakeBridge({
      commands: {
        recording_file_size: (args) => {
          const { path } = args as { path: string };
          if (path.includes("unreadable")) throw `failed to stat ${path}: Permission denied`;
          if (!present.includes(path)) throw `failed to stat ${path}: No such file or directory`;
          return 10;
        },
        cleanup_recording_file: (args) => {
          const { path } = args as { path: string };
          if (path.includes("locked")) throw `failed to delete ${path}: Device or resource busy`;
          return null;
        },
        list_orphaned_recordings: () => {
          if (leftovers instanceof Error) throw leftovers.message;
          return leftovers.map((filePath) => ({ filePath, fileSize: 2048 }));
        },
      },
    });
  }

  it("deletes only retired files, keeps every take nothing names, and drops rows of vanished takes", async () => {
    store([
      row({ id: "ada-take", filePath: "/rec/velka_recording_1.ogg" }),
      row({ id: "bob-take", userId: "bob", filePath: "/rec/velka_recording_2.wav" }),
      row({ id: "gone-take", filePath: "/rec/velka_recording_3.ogg" }),
      row({ id: "gone-import", filePath: "/rec/velka_import_x.ogg" }),
      row({ id: "unreadable-take", filePath: "/rec/velka_recording_unreadable.wav" }),
    ]);
    localStorage.setItem(
      KEPT_RECORDINGS_KEY,
      JSON.stringify(["/rec/velka_recording_9.ogg", "/rec/velka_recording_8.ogg"]),
    );
    localStorage.setItem(
      RETIRED_RECORDINGS_KEY,
      JSON.stringify(["/rec/velka_recording_5.ogg", "/rec/velka_recording_locked.wav"]),
    );
    const bridge = engine(
      ["/rec/velka_recording_1.ogg", "/rec/velka_recording_2.wav", "/rec/velka_recording_9.ogg"],
      [
        "/rec/velka_recording_1.ogg",
        "/rec/velka_recording_2.ogg",
        "/rec/velka_recording_9.ogg",
        "/rec/velka_recording_stray.wav",
      ],
    );

    expect(await cleanupOrphanedRecordings()).toBe(2);

    expect(bridge.argsOf("cleanup_recording_file")).toEqual([
      { path: "/rec/velka_recording_5.ogg" },
      { path: "/rec/velka_recording_locked.wav" },
    ]);
    expect(bridge.argsOf("cleanup_orphaned_recording_files")).toEqual([]);
    // A deletion the engine refused is tried again at the next start.
    expect(retiredRecordings.getAll()).toEqual(["/rec/velka_recording_locked.wav"]);
    // Only files reported missing count as gone.
    expect(stored().map((entry: PendingRecording) => entry.id)).toEqual([
      "ada-take",
      "bob-take",
      "gone-import",
      "unreadable-take",
    ]);
    expect(keptRecordings.getAll()).toEqual(["/rec/velka_recording_9.ogg"]);
    expect(console.info).toHaveBeenCalledWith(
      "[orphan-cleanup] removed 1 old recording file(s) and 1 pending row(s)",
    );
    expect(console.info).toHaveBeenCalledWith(
      "[orphan-cleanup] left 1 take file(s) of no known user on disk:",
      ["/rec/velka_recording_stray.wav"],
    );
  });

  it("sweeps nothing outside the desktop app", async () => {
    store([row({ id: "gone", filePath: "/rec/velka_recording_3.wav" })]);
    localStorage.setItem(RETIRED_RECORDINGS_KEY, JSON.stringify(["/rec/velka_recording_5.ogg"]));
    expect(await cleanupOrphanedRecordings()).toBe(0);
    expect(stored()).toHaveLength(1);
    expect(retiredRecordings.getAll()).toHaveLength(1);
    expect(console.warn).not.toHaveBeenCalled();
  });

  it("still drops the rows of vanished takes when the engine cannot list its leftovers", async () => {
    store([row({ id: "gone", filePath: "/rec/velka_recording_3.wav" })]);
    engine([], new Error("no folder"));
    expect(await cleanupOrphanedRecordings()).toBe(1);
    expect(console.warn).toHaveBeenCalledWith(
      "[orphan-cleanup] list_orphaned_recordings failed:",
      "no folder",
    );
    expect(stored()).toEqual([]);
  });
});

describe("retireRecordingFile", () => {
  it("deletes the file and forgets it once the engine has; a refused deletion is remembered", async () => {
    const deletions: string[] = [];
    installFakeBridge({
      commands: {
        cleanup_recording_file: (args) => {
          const { path } = args as { path: string };
          if (path.includes("locked")) throw "busy";
          deletions.push(path);
          return null;
        },
      },
    });
    retireRecordingFile("/rec/velka_recording_1.ogg");
    retireRecordingFile("/rec/velka_recording_locked.wav");
    expect(retiredRecordings.getAll()).toEqual([
      "/rec/velka_recording_1.ogg",
      "/rec/velka_recording_locked.wav",
    ]);
    await vi.waitFor(() =>
      expect(retiredRecordings.getAll()).toEqual(["/rec/velka_recording_locked.wav"]),
    );
    expect(deletions).toEqual(["/rec/velka_recording_1.ogg"]);
  });
});

describe("pendingRecordingsStore.subscribe", () => {
  it("tells its listeners of every change, and no more once stopped", () => {
    const listener = vi.fn();
    const stop = pendingRecordingsStore.subscribe(listener);
    const added = pendingRecordingsStore.add(fields);
    pendingRecordingsStore.update(added.id, { status: "failed" });
    pendingRecordingsStore.removeWhere(() => false);
    pendingRecordingsStore.remove(added.id);
    expect(listener).toHaveBeenCalledTimes(3);
    stop();
    pendingRecordingsStore.add(fields);
    expect(listener).toHaveBeenCalledTimes(3);
  });

  it("lists neither a take being recorded nor one whose upload runs", () => {
    store([
      row({ id: "a", status: "recording" }),
      row({ id: "b", status: "uploading", filePath: "/rec/velka_recording_2.wav" }),
      row({ id: "c", status: "pending", filePath: "/rec/velka_recording_3.wav" }),
    ]);
    expect(pendingRecordingsStore.getAll("ada").map((entry) => entry.id)).toEqual(["c"]);
  });
});
