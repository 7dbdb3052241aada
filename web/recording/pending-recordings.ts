// Recordings that still have to become notes, kept in local storage; the start-up sweep of the
// files whose upload finished or that the user discarded; and the mapping of raw upload errors to
// the sentences the user sees.
import { hasBridge, invoke } from "../platform/native";

export const PENDING_RECORDINGS_KEY = "velka_pending_recordings";
/** Local copies that the storage mode keeps after a successful upload. */
export const KEPT_RECORDINGS_KEY = "velka_kept_recordings";
/** Files whose upload finished or that the user discarded, until the engine has deleted them. */
export const RETIRED_RECORDINGS_KEY = "velka_retired_recordings";
const TAKE_PREFIX = "velka_recording_";

export interface PendingRecording {
  id: string;
  /** The user signed in when the recording was queued; null rows are listed to nobody. */
  userId: string | null;
  filePath: string;
  durationSec: number;
  fileSize: number;
  sampleRate: number;
  createdAt: string;
  /** "recording" while the engine writes the take; "uploading" while the upload queue carries
   *  the recording; "pending" waits for the user; "failed" holds the last failure. */
  status: "recording" | "uploading" | "pending" | "failed";
  error?: string;
  rawError?: string;
  noteId?: string;
  storagePath?: string;
  linkedEventId?: string;
  recordedAt?: string;
}

export type NewPendingRecording = Pick<
  PendingRecording,
  "userId" | "filePath" | "durationSec" | "fileSize" | "sampleRate"
>;

function newRowId(): string {
  if (typeof crypto !== "undefined" && typeof crypto.randomUUID === "function") {
    return crypto.randomUUID();
  }
  const random = Array.from({ length: 8 }, () => Math.floor(Math.random() * 36).toString(36));
  return `${Date.now().toString(36)}-${random.join("")}`;
}

/** The key under which rows count as one recording: a take's WAV and Ogg files share the file
 *  name without extension; any other file is keyed by its whole path. */
export function recordingBaseName(path: string): string {
  const name = path.split(/[\\/]/).pop() ?? "";
  const dot = name.lastIndexOf(".");
  const base = dot > 0 ? name.slice(0, dot) : name;
  return base.startsWith(TAKE_PREFIX) ? base : path;
}

/** Of two rows of one recording (`a` the earlier in the list), the one that got further. */
export function preferPendingRow(a: PendingRecording, b: PendingRecording): PendingRecording {
  const decide = (has: (row: PendingRecording) => boolean) =>
    has(a) !== has(b) ? (has(a) ? a : b) : null;
  return (
    decide((row) => !!row.noteId) ??
    decide((row) => !!row.storagePath) ??
    decide((row) => row.filePath.endsWith(".ogg")) ??
    (b.createdAt < a.createdAt ? b : a)
  );
}

function isRow(value: unknown): value is PendingRecording {
  return (
    typeof value === "object" &&
    value !== null &&
    typeof (value as { filePath?: unknown }).filePath === "string"
  );
}

function readStoredList(key: string): unknown[] {
  let text: string | null;
  try {
    text = window.localStorage.getItem(key);
  } catch {
    return [];
  }
  if (text === null) return [];
  try {
    const parsed: unknown = JSON.parse(text);
    return Array.isArray(parsed) ? parsed : [];
  } catch {
    return [];
  }
}

function writeStoredList(key: string, list: unknown[]): void {
  window.localStorage.setItem(key, JSON.stringify(list));
}

const rowListeners = new Set<() => void>();

/** Stores the rows and tells every listener. */
function writeRows(rows: PendingRecording[]): void {
  writeStoredList(PENDING_RECORDINGS_KEY, rows);
  for (const listener of rowListeners) {
    try {
      listener();
    } catch (error) {
      console.error("[pending] a listener of the pending recordings failed:", error);
    }
  }
}

/** The rows that wait for the user: not those of a take being recorded or an upload under way. */
const waitsForUser = (row: PendingRecording) => row.status === "pending" || row.status === "failed";

/** The stored rows with repeated ids renewed and the rows of one recording collapsed into the one
 *  that got furthest; a repaired list is written back. */
function readRows(): PendingRecording[] {
  const stored = readStoredList(PENDING_RECORDINGS_KEY);
  let repaired = false;
  const seenIds = new Set<string>();
  const winners = new Map<string, { row: PendingRecording; position: number }>();
  stored.forEach((value, position) => {
    if (!isRow(value)) {
      repaired = true;
      return;
    }
    let row = value;
    if (typeof row.id !== "string" || seenIds.has(row.id)) {
      row = { ...row, id: newRowId() };
      repaired = true;
    }
    seenIds.add(row.id);
    const key = recordingBaseName(row.filePath);
    const earlier = winners.get(key);
    if (!earlier) {
      winners.set(key, { row, position });
      return;
    }
    repaired = true;
    if (preferPendingRow(earlier.row, row) === row) winners.set(key, { row, position });
  });
  const rows = [...winners.values()]
    .sort((a, b) => a.position - b.position)
    .map((winner) => winner.row);
  if (repaired) {
    try {
      writeStoredList(PENDING_RECORDINGS_KEY, rows);
    } catch {
      // The repair is made again at the next read.
    }
  }
  return rows;
}

/** The persisted list of recordings that still have to become notes, newest first. Every
 *  operation reads, changes and writes the whole list in one synchronous step. Reading never
 *  fails; a failing write reaches the caller. */
export const pendingRecordingsStore = {
  /** Every row, of every user: only the start-up sweep needs them all. */
  getEveryUsersRows(): PendingRecording[] {
    return readRows();
  },

  /** The rows of `userId` that wait for the user. */
  getAll(userId: string): PendingRecording[] {
    return readRows().filter((row) => row.userId === userId && waitsForUser(row));
  },

  getCount(userId: string): number {
    return this.getAll(userId).length;
  },

  find(id: string): PendingRecording | undefined {
    return readRows().find((row) => row.id === id);
  },

  /** A new row put first; a row of the same recording that exists already is answered as it is,
   *  and nothing is written. */
  add(fields: NewPendingRecording): PendingRecording {
    const rows = readRows();
    const key = recordingBaseName(fields.filePath);
    const existing = rows.find((row) => recordingBaseName(row.filePath) === key);
    if (existing) return existing;
    const row: PendingRecording = {
      ...fields,
      id: newRowId(),
      createdAt: new Date().toISOString(),
      status: "pending",
    };
    writeRows([row, ...rows]);
    return row;
  },

  markFailed(id: string, error: string, rawError?: string): void {
    this.update(id, { status: "failed", error, rawError });
  },

  /** Merges `patch` into the row (its id stays); an unknown id changes nothing. */
  update(id: string, patch: Partial<Omit<PendingRecording, "id">>): void {
    const rows = readRows();
    if (!rows.some((row) => row.id === id)) return;
    writeRows(rows.map((row) => (row.id === id ? definedFields({ ...row, ...patch, id }) : row)));
  },

  /** Drops the row; the list is written even when nothing matched. */
  remove(id: string): void {
    writeRows(readRows().filter((row) => row.id !== id));
  },

  /** Drops every row `predicate` accepts; writes only when something was dropped. */
  removeWhere(predicate: (row: PendingRecording) => boolean): number {
    const rows = readRows();
    const kept = rows.filter((row) => !predicate(row));
    const dropped = rows.length - kept.length;
    if (dropped > 0) writeRows(kept);
    return dropped;
  },

  /** Calls `listener` after every change of the rows; answers the function that stops it. */
  subscribe(listener: () => void): () => void {
    rowListeners.add(listener);
    return () => rowListeners.delete(listener);
  },
};

/** `value` without its undefined fields, as JSON would store it. */
export function definedFields<T extends object>(value: T): T {
  return Object.fromEntries(Object.entries(value).filter(([, field]) => field !== undefined)) as T;
}

const isTakeFile = (path: string) =>
  recordingBaseName(path).startsWith(TAKE_PREFIX) && /\.(ogg|wav)$/i.test(path);

/** False only for a file the engine reports missing: a file it cannot read for another reason
 *  still counts, so that nothing is given up on a passing failure. */
async function fileExists(path: string): Promise<boolean> {
  try {
    await invoke<number>("recording_file_size", { path });
    return true;
  } catch (error) {
    return !errorToText(error).toLowerCase().includes("no such file");
  }
}

/** A list of paths in local storage. */
function pathList(key: string) {
  const list = {
    getAll(): string[] {
      return readStoredList(key).filter((path) => typeof path === "string");
    },
    add(path: string): void {
      const paths = list.getAll();
      if (!paths.includes(path)) writeStoredList(key, [...paths, path]);
    },
    remove(path: string): void {
      const paths = list.getAll();
      if (paths.includes(path))
        writeStoredList(
          key,
          paths.filter((entry) => entry !== path),
        );
    },
  };
  return list;
}

/** The local copies that the storage mode keeps: files that are notes already. */
export const keptRecordings = {
  ...pathList(KEPT_RECORDINGS_KEY),

  /** Forgets the copies whose file is gone; answers the rest. */
  async prune(): Promise<string[]> {
    const paths = this.getAll();
    const present = await Promise.all(paths.map(fileExists));
    const kept = paths.filter((_, index) => present[index]);
    if (kept.length !== paths.length) writeStoredList(KEPT_RECORDINGS_KEY, kept);
    return kept;
  },
};

/** Files whose upload finished or that the user discarded, remembered until the engine has
 *  deleted them, so that the start-up sweep deletes what a quit left behind. */
export const retiredRecordings = pathList(RETIRED_RECORDINGS_KEY);

/** Has the engine delete the file and its ".ogg" or ".wav" sibling; answers whether it did. */
async function deleteRecordingFile(path: string): Promise<boolean> {
  try {
    await invoke("cleanup_recording_file", { path });
  } catch (error) {
    console.warn(`[orphan-cleanup] could not delete ${path}:`, error);
    return false;
  }
  try {
    retiredRecordings.remove(path);
  } catch (error) {
    console.warn("[orphan-cleanup] retired recording not forgotten:", error);
  }
  return true;
}

/** Deletes a file whose upload finished or that the user discarded (not awaited); until the
 *  engine confirms, the start-up sweep knows to delete it. */
export function retireRecordingFile(path: string): void {
  try {
    retiredRecordings.add(path);
  } catch (error) {
    console.warn("[orphan-cleanup] could not remember the retired recording:", error);
  }
  void deleteRecordingFile(path);
}

/** The take files among the engine's leftovers that no pending row, kept copy or retired file
 *  names: takes of no known user, which are left on disk and offered to nobody. */
async function unclaimedLeftovers(rows: PendingRecording[], kept: string[]): Promise<string[]> {
  const named = new Set(
    [...rows.map((row) => row.filePath), ...kept, ...retiredRecordings.getAll()].map(
      recordingBaseName,
    ),
  );
  const leftovers = await invoke<{ filePath: string }[]>("list_orphaned_recordings");
  return leftovers
    .map((leftover) => leftover.filePath)
    .filter((path) => !named.has(recordingBaseName(path)));
}

/** The start-up sweep: the engine deletes the retired files again, and the rows of takes whose
 *  file is gone are dropped. A take file that nothing names is never deleted: it is only
 *  reported. Answers files + rows; a page outside the desktop app has no files to sweep. */
export async function cleanupOrphanedRecordings(): Promise<number> {
  if (!hasBridge()) return 0;
  const retired = await Promise.all(retiredRecordings.getAll().map(deleteRecordingFile));
  const files = retired.filter(Boolean).length;
  const kept = await keptRecordings.prune().catch((error: unknown) => {
    console.warn("[orphan-cleanup] kept recordings not pruned:", error);
    return keptRecordings.getAll();
  });
  const rows = pendingRecordingsStore.getEveryUsersRows();
  const takeRows = rows.filter((row) => isTakeFile(row.filePath));
  const present = await Promise.all(takeRows.map((row) => fileExists(row.filePath)));
  const gone = new Set(takeRows.filter((_, index) => !present[index]).map((row) => row.id));
  const dropped = gone.size > 0 ? pendingRecordingsStore.removeWhere((row) => gone.has(row.id)) : 0;
  if (files > 0 || dropped > 0) {
    console.info(
      `[orphan-cleanup] removed ${files} old recording file(s) and ${dropped} pending row(s)`,
    );
  }
  try {
    const unclaimed = await unclaimedLeftovers(rows, kept);
    if (unclaimed.length > 0) {
      console.info(
        `[orphan-cleanup] left ${unclaimed.length} take file(s) of no known user on disk:`,
        unclaimed,
      );
    }
  } catch (error) {
    console.warn("[orphan-cleanup] list_orphaned_recordings failed:", error);
  }
  return files + dropped;
}

/** An error's raw text: its message, a text itself, an object's text `message`, else its JSON
 *  form, else its plain text form (empty for a missing value). */
export function errorToText(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === "string") return error;
  if (error === null || error === undefined) return "";
  if (typeof error === "object" && typeof (error as { message?: unknown }).message === "string") {
    return (error as { message: string }).message;
  }
  try {
    const json = JSON.stringify(error);
    if (json !== undefined) return json;
  } catch {
    // Falls through to the plain text form.
  }
  return String(error);
}

const includesAny = (text: string, parts: readonly string[]) =>
  parts.some((part) => text.includes(part));

const EMPTY_RECORDING_PARTS = [
  "wav is empty",
  "no audio samples",
  "no audio was captured",
  "empty (no audio",
];

/** True for the text of a recording that holds no audio. */
export function isEmptyRecordingError(text: string | null | undefined): boolean {
  return !!text && includesAny(text.toLowerCase(), EMPTY_RECORDING_PARTS);
}

export const UPLOAD_ERROR_TEXTS = {
  signIn: "Sign-in expired. Please sign in again, then retry.",
  tooLarge: "File is too large for upload. Contact support.",
  empty: "This recording is empty (no audio was captured). It can't be uploaded — discard it.",
  notFound: "Recording file not found on disk. It may have been moved or deleted.",
  chunkRead: "Couldn't read the recording from disk. Please retry.",
  compression: "Audio compression failed. Please retry.",
  rateLimited: "Too many uploads — please wait a moment and retry.",
  interrupted: "Upload was interrupted. Please retry.",
  connection: "Connection issue. Check your internet and retry.",
  service: "Upload service is having trouble. Please retry shortly.",
  timedOut: "Upload timed out. Please retry.",
  stalled: "The upload stalled. Check your connection and retry.",
  other: "Couldn't upload — please retry.",
} as const;

/** The size limit's own texts, which are shown as they are (not the storage's 413 advice). */
const GIB_LIMIT_TEXT = /File too large \(\d+(?:\.\d+)? GB\)/;

type Rule = [(raw: string, low: string) => boolean, (raw: string) => string];

const RULES: Rule[] = [
  [
    (_raw, low) => includesAny(low, ["not authenticated", "invalid jwt", "jwt expired", "(401)"]),
    () => UPLOAD_ERROR_TEXTS.signIn,
  ],
  [
    (raw, low) => low.includes("file too large") || raw.includes("(413)"),
    (raw) => (GIB_LIMIT_TEXT.test(raw) ? raw : UPLOAD_ERROR_TEXTS.tooLarge),
  ],
  [
    (_raw, low) => includesAny(low, ["wav is empty", "no audio samples", "empty (no audio"]),
    () => UPLOAD_ERROR_TEXTS.empty,
  ],
  [
    (_raw, low) =>
      includesAny(low, [
        "recording file not found",
        "may have been deleted",
        "file may have changed on disk",
        "failed to open wav",
      ]) ||
      (low.includes("no such file") && low.includes("wav")),
    () => UPLOAD_ERROR_TEXTS.notFound,
  ],
  [(_raw, low) => low.includes("couldn't read chunk"), () => UPLOAD_ERROR_TEXTS.chunkRead],
  [
    (_raw, low) => includesAny(low, ["opus_encode", "opus encode", "opus_encoder"]),
    () => UPLOAD_ERROR_TEXTS.compression,
  ],
  [
    (raw, low) => raw.includes("(429)") || low.includes("rate limit"),
    () => UPLOAD_ERROR_TEXTS.rateLimited,
  ],
  [
    (raw, low) => raw.includes("(409)") || includesAny(low, ["session lost", "conflict"]),
    () => UPLOAD_ERROR_TEXTS.interrupted,
  ],
  [(_raw, low) => low.includes("upload stalled"), () => UPLOAD_ERROR_TEXTS.stalled],
  [
    (_raw, low) =>
      includesAny(low, [
        "failed to fetch",
        "networkerror",
        "network error",
        "err_network",
        "err_internet",
        "load failed",
      ]),
    () => UPLOAD_ERROR_TEXTS.connection,
  ],
  [
    (raw, low) => /\(5\d\d\)/.test(raw) || low.includes("server error"),
    () => UPLOAD_ERROR_TEXTS.service,
  ],
  [(_raw, low) => includesAny(low, ["timeout", "timed out"]), () => UPLOAD_ERROR_TEXTS.timedOut],
];

/** The sentence shown for an upload, stop or engine error; the raw text is logged under `tag`. */
export function describeUploadError(error: unknown, tag = "upload"): string {
  const raw = errorToText(error);
  console.error(`[${tag}] ${raw}`, error);
  const low = raw.toLowerCase();
  const rule = RULES.find(([matches]) => matches(raw, low));
  return rule ? rule[1](raw) : UPLOAD_ERROR_TEXTS.other;
}
