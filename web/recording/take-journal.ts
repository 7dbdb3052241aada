// A take's pending recording from the moment the engine starts it: a row in status "recording"
// that names its file and its user, so that a take the page never stops (a quit, a restart, a
// crash) or whose stop fails is still offered to that user. A successful stop hands the row to the
// upload queue, a discard drops it, and the next start turns a row left "recording" into one that
// waits for the user.
import { invoke } from "../platform/native";
import {
  describeUploadError,
  errorToText,
  pendingRecordingsStore,
  retireRecordingFile,
  type PendingRecording,
} from "./pending-recordings";
import {
  recordingFileSize,
  stopRecordingCommand,
  type RecordingResult,
} from "./recording-commands";

/** Raised for a stop whose result names no file or an empty one. */
export const EMPTY_STOP_RESULT = "Recording is empty.";

const WAV_HEADER_BYTES = 44;

/** The take's file as the engine names it while it writes it; null when no take is armed. */
export const recordingTakePath = () => invoke<string | null>("recording_take_path");

export function usableResult(
  result: RecordingResult | null | undefined,
): result is RecordingResult {
  return !!result && !!result.filePath && result.fileSize !== 0;
}

/** Records the take the engine has just started as `userId`'s row in status "recording"; answers
 *  the row's id, or null when the engine names no take or the row cannot be written. */
export async function journalTake(
  userId: string | null,
  startedAt: number,
): Promise<string | null> {
  try {
    const filePath = await recordingTakePath();
    if (!filePath) return null;
    const row = pendingRecordingsStore.add({
      userId,
      filePath,
      durationSec: 0,
      fileSize: 0,
      sampleRate: 0,
    });
    pendingRecordingsStore.update(row.id, {
      status: "recording",
      recordedAt: new Date(startedAt).toISOString(),
    });
    return row.id;
  } catch (error) {
    console.error("[recording] could not journal the take:", error);
    return null;
  }
}

/** The file's size, seconds and rate, read from its WAV header; the seconds count the bytes on
 *  disk, since a take that was never finalised has a header without sizes. */
async function measureTakeFile(
  path: string,
): Promise<Pick<RecordingResult, "fileSize" | "durationSec" | "sampleRate">> {
  const fileSize = await recordingFileSize(path);
  const header = await invoke<ArrayBuffer | null>("read_recording_file_chunk", {
    path,
    offset: 0,
    length: WAV_HEADER_BYTES,
  }).catch(() => null);
  if (!header || header.byteLength < WAV_HEADER_BYTES)
    return { fileSize, durationSec: 0, sampleRate: 0 };
  const view = new DataView(header);
  const sampleRate = view.getUint32(24, true);
  const byteRate = view.getUint32(28, true);
  const durationSec = byteRate > 0 ? Math.max(0, fileSize - WAV_HEADER_BYTES) / byteRate : 0;
  return { fileSize, durationSec, sampleRate };
}

/** A stopped take's row with the measures of the engine's result. */
export function recordStoppedTake(rowId: string | null, result: RecordingResult): void {
  if (!rowId) return;
  const { filePath, durationSec, fileSize, sampleRate } = result;
  try {
    pendingRecordingsStore.update(rowId, { filePath, durationSec, fileSize, sampleRate });
  } catch (error) {
    console.error("[recording] could not record the stopped take:", error);
  }
}

/** A take whose stop failed: its row waits for the user as "failed", with the mapped and the raw
 *  text, the file's measures and the meeting it was linked to. */
export async function recordFailedStop(
  rowId: string | null,
  error: unknown,
  message: string,
  linkedEventId?: string,
): Promise<void> {
  const row = rowId ? pendingRecordingsStore.find(rowId) : undefined;
  if (!row) return;
  try {
    pendingRecordingsStore.update(row.id, {
      ...(await measureTakeFile(row.filePath)),
      status: "failed",
      error: message,
      rawError: errorToText(error),
      linkedEventId,
    });
  } catch (storeError) {
    console.error("[recording] could not keep the take whose stop failed:", storeError);
  }
}

/** The user discarded the take: its row goes, and its file with it should the engine still hold
 *  it. */
export function forgetTake(rowId: string | null): void {
  const row = rowId ? pendingRecordingsStore.find(rowId) : undefined;
  if (!row) return;
  try {
    pendingRecordingsStore.remove(row.id);
  } catch (error) {
    console.error("[recording] could not drop the discarded take's row:", error);
  }
  retireRecordingFile(row.filePath);
}

/** The row that names the take file `path`. */
const rowOfTake = (path: string) =>
  pendingRecordingsStore.getEveryUsersRows().find((row) => row.filePath === path);

/** Stops the take the engine holds and keeps it as its user's recording that waits ("pending";
 *  "failed" when the stop fails). Markers are not kept. */
export async function keepTake(rowId: string | null, linkedEventId?: string): Promise<void> {
  try {
    const result = await stopRecordingCommand();
    if (!usableResult(result)) throw new Error(EMPTY_STOP_RESULT);
    recordStoppedTake(rowId, result);
    if (rowId) pendingRecordingsStore.update(rowId, { status: "pending", linkedEventId });
  } catch (error) {
    await recordFailedStop(rowId, error, describeUploadError(error, "stop-upload"), linkedEventId);
  }
}

/** Keeps a take that the engine still holds though no page shows it (the page went during its
 *  take): stopped, it waits for the user its row names. A take that no row names stays on disk. */
export async function keepArmedTake(): Promise<void> {
  let path: string | null;
  try {
    path = await recordingTakePath();
  } catch (error) {
    console.warn("[recording] recording_take_path failed:", error);
    return;
  }
  if (path) await keepTake(rowOfTake(path)?.id ?? null);
}

/** Rows left "recording" by a page that ended during its take (a quit, a restart, a crash): the
 *  engine finished the file, which now waits for the user with its measures. Answers how many. */
export async function recoverInterruptedTakes(): Promise<number> {
  const interrupted = pendingRecordingsStore
    .getEveryUsersRows()
    .filter((row: PendingRecording) => row.status === "recording");
  for (const row of interrupted) {
    try {
      pendingRecordingsStore.update(row.id, {
        ...(await measureTakeFile(row.filePath)),
        status: "pending",
      });
    } catch (error) {
      console.error("[recording] could not recover an interrupted take:", error);
    }
  }
  if (interrupted.length > 0) {
    console.info(`[recording] kept ${interrupted.length} take(s) interrupted by the app's end`);
  }
  return interrupted.length;
}
