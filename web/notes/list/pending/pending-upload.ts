// The notes list's own way from a recording waiting on this device to a note: resumes at the first
// step the row has not passed (compress, measure, upload, create the note, link the meeting, settle
// the local copy) and drops the row. It never touches the recording context's upload queue. One
// upload runs per row at a time: a row already uploading refuses another retry, so no second note
// is made of one recording.
import { calendarService } from "../../../account/integrations/calendar-service";
import { invoke } from "../../../platform/native";
import {
  describeUploadError,
  errorToText,
  pendingRecordingsStore,
  type PendingRecording,
} from "../../../recording/pending-recordings";
import { uploadFileResumable } from "../../../recording/upload";
import { compressForUpload, mimeForPath } from "../../../recording/upload-formats";
import {
  cleanupRecordingFile,
  confirmedUserId,
  createNoteStoringAgain,
  measureUploadFile,
  settleLocalCopy,
  uploadObjectPath,
} from "../../../recording/upload-steps";
import { pendingUploadsInFlight } from "./in-flight";

export const PENDING_FILE_NOT_FOUND =
  "Recording file not found. It may have been deleted from disk.";

/** How a retry ended: the note exists and the row is gone, the row was marked failed, or the
 *  retry was refused because the row is already uploading (here or in the upload queue) or gone. */
export type PendingRetryOutcome = "uploaded" | "failed" | "refused";

async function runSteps(row: PendingRecording): Promise<void> {
  const userId = await confirmedUserId(row.userId);
  let path = row.filePath;
  let duration = row.durationSec;

  if (!row.storagePath && !row.noteId && path.endsWith(".wav")) {
    const compressed = await compressForUpload(path);
    path = compressed.filePath;
    duration = compressed.durationSec;
    pendingRecordingsStore.update(row.id, {
      filePath: path,
      fileSize: compressed.fileSize,
      durationSec: duration,
    });
  }

  const { mime, extension } = mimeForPath(path);
  const size = await measureUploadFile(path, PENDING_FILE_NOT_FOUND);
  pendingRecordingsStore.update(row.id, { fileSize: size });

  /** Stores the file at `objectPath` and marks the row as uploaded. */
  const upload = async (objectPath: string) => {
    await uploadFileResumable(path, size, objectPath, mime, (fraction) =>
      pendingUploadsInFlight.setProgress(row.id, fraction),
    );
    pendingRecordingsStore.update(row.id, { storagePath: objectPath });
  };
  const storagePath = row.storagePath ?? uploadObjectPath(userId, extension);
  if (!row.storagePath) await upload(storagePath);

  let noteId = row.noteId;
  if (!noteId) {
    const note = {
      storagePath,
      source: "mic",
      durationSec: duration,
      fileSizeBytes: size,
      mimeType: mime,
      recordedAt: row.recordedAt ?? row.createdAt,
    };
    noteId = await createNoteStoringAgain(note, () => upload(storagePath));
    pendingRecordingsStore.update(row.id, { noteId });
  }

  if (row.linkedEventId) {
    await calendarService.linkNoteToEvent(noteId, row.linkedEventId).catch(() => undefined);
  }
  await settleLocalCopy(path);
  pendingRecordingsStore.remove(row.id);
}

function recordFailure(row: PendingRecording, error: unknown): void {
  const message = errorToText(error);
  console.error(
    `[pending-upload] retry failed for ${row.filePath} (size=${row.fileSize}, ` +
      `hasStoragePath=${Boolean(row.storagePath)}, hasNoteId=${Boolean(row.noteId)}): ${message}`,
    error,
  );
  try {
    pendingRecordingsStore.markFailed(
      row.id,
      describeUploadError(error, "pending-upload"),
      message,
    );
  } catch (storeError) {
    console.error("[pending-upload] could not mark the recording as failed:", storeError);
  }
}

/** Uploads the row again from the first step it has not passed. The row is read afresh from the
 *  store, so marks written since the list last read it are kept. Never rejects. */
export async function retryPendingUpload(row: PendingRecording): Promise<PendingRetryOutcome> {
  if (pendingUploadsInFlight.has(row.id)) return "refused";
  const stored = pendingRecordingsStore.find(row.id);
  if (!stored || stored.status === "uploading") return "refused";
  pendingUploadsInFlight.start(row.id);
  try {
    await runSteps(stored);
    return "uploaded";
  } catch (error) {
    recordFailure(stored, error);
    return "failed";
  } finally {
    pendingUploadsInFlight.finish(row.id);
  }
}

/** Deletes the row's file (not awaited) and the row; a row under upload is left alone. */
export function discardPendingUpload(row: PendingRecording): void {
  if (pendingUploadsInFlight.has(row.id)) return;
  cleanupRecordingFile(row.filePath);
  pendingRecordingsStore.remove(row.id);
}

/** Shows the row's file in the file manager; a missing file or a refusal is only logged. */
export async function revealPendingUpload(row: PendingRecording): Promise<void> {
  try {
    const shown = await invoke<boolean>("reveal_in_finder", { path: row.filePath });
    if (shown === false) console.warn(`[pending] file not found on disk: ${row.filePath}`);
  } catch (error) {
    console.warn("[pending] reveal_in_finder failed:", error);
  }
}
