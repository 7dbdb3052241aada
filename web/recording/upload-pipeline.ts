// The upload queue: every finished take and imported file becomes a note through `runUpload`,
// which compresses a take, uploads the file resumably, creates the note, saves the markers, links
// the meeting and removes or keeps the device's copy. Every item is mirrored into the pending
// recordings from the moment it is queued until it leaves the queue, so that neither a failure nor
// a quit loses it, and a retry starts again from the first step not yet done.
import { calendarService } from "../account/integrations/calendar-service";
import { formatBytes } from "./format";
import { saveRecordingMarkers } from "./marker-save";
import {
  definedFields,
  describeUploadError,
  pendingRecordingsStore,
  type PendingRecording,
} from "./pending-recordings";
import { uploadFileResumable } from "./upload";
import { compressForUpload, mimeForPath } from "./upload-formats";
import type { UploadItem } from "./upload-item";
import {
  cleanupRecordingFile,
  confirmedUserId,
  createNoteStoringAgain,
  measureUploadFile,
  settleLocalCopy,
  uploadObjectPath,
} from "./upload-steps";

const FILE_NOT_FOUND = "Recording file not found on disk.";

/** The provider's list of items: the latest list, and where a new list is published. */
export interface UploadQueue {
  latest: { current: UploadItem[] };
  publish: (list: UploadItem[]) => void;
}

function setList(queue: UploadQueue, list: UploadItem[]): void {
  queue.latest.current = list;
  queue.publish(list);
}

const findItem = (queue: UploadQueue, id: string) =>
  queue.latest.current.find((item) => item.id === id);

/** Appends `item` to the queue (the list keeps arrival order), recorded at once as its user's
 *  pending recording in status "uploading", so that a quit before its note exists loses nothing.
 *  Answers the item as queued. */
export function addUpload(queue: UploadQueue, item: UploadItem): UploadItem {
  let queued = item;
  try {
    queued = { ...item, pendingId: addPendingRow(item, { status: "uploading" }) };
  } catch (error) {
    console.error("[recording] could not record the upload as pending:", error);
  }
  setList(queue, [...queue.latest.current, queued]);
  return queued;
}

/** Queues `item` and starts its pipeline without waiting for it. */
export function queueUpload(queue: UploadQueue, item: UploadItem): void {
  void runUpload(queue, addUpload(queue, item).id);
}

export function updateUpload(queue: UploadQueue, id: string, patch: Partial<UploadItem>): void {
  setList(
    queue,
    queue.latest.current.map((item) => (item.id === id ? { ...item, ...patch } : item)),
  );
}

export function removeUpload(queue: UploadQueue, id: string): void {
  setList(
    queue,
    queue.latest.current.filter((item) => item.id !== id),
  );
}

/** Ends a pipeline whose item left the list (discarded or saved for later) meanwhile. */
class ItemGone extends Error {}

interface WorkingFile {
  filePath: string;
  fileSize: number;
  durationSec: number;
}

function updateRow(item: UploadItem, patch: Partial<PendingRecording>): void {
  if (item.pendingId) pendingRecordingsStore.update(item.pendingId, patch);
}

async function runSteps(queue: UploadQueue, id: string): Promise<void> {
  const current = () => {
    const item = findItem(queue, id);
    if (!item) throw new ItemGone();
    return item;
  };
  const update = (patch: Partial<UploadItem>) => updateUpload(queue, id, patch);

  let item = current();
  const work: WorkingFile = {
    filePath: item.filePath,
    fileSize: item.fileSize,
    durationSec: item.durationSec,
  };

  const isTake = item.source !== "upload";
  if (!item.storagePath && !item.noteId && isTake && work.filePath.endsWith(".wav")) {
    update({ progressLabel: "Compressing audio…" });
    const compressed = await compressForUpload(work.filePath);
    Object.assign(work, {
      filePath: compressed.filePath,
      fileSize: compressed.fileSize,
      durationSec: compressed.durationSec,
    });
    update({ ...work });
    updateRow(current(), { ...work });
  }

  const { mime, extension } = mimeForPath(work.filePath);
  const userId = await confirmedUserId(item.userId);

  /** Stores the file at `objectName` and marks the item (and its row) as uploaded. */
  const upload = async (objectName: string) => {
    update({ progressLabel: "Preparing upload…", progressFraction: 0 });
    const size = await measureUploadFile(work.filePath, FILE_NOT_FOUND);
    console.info(`[recording] uploading audio: ${formatBytes(size)}`);
    update({ progressLabel: "Uploading audio…" });
    await uploadFileResumable(work.filePath, size, objectName, mime, (fraction) =>
      update({
        progressLabel: `Uploading audio… ${Math.round(fraction * 100)}%`,
        progressFraction: fraction,
      }),
    );
    update({ storagePath: objectName, progressFraction: 1 });
    updateRow(current(), { storagePath: objectName });
  };

  item = current();
  const storagePath = item.storagePath ?? uploadObjectPath(userId, extension);
  if (!item.storagePath) await upload(storagePath);

  item = current();
  let noteId = item.noteId;
  if (!noteId) {
    update({ progressLabel: "Creating note…" });
    const note = {
      storagePath,
      source: item.source ?? "mic",
      durationSec: work.durationSec,
      fileSizeBytes: work.fileSize,
      mimeType: mime,
      recordedAt: new Date(item.recordingStartedAt).toISOString(),
    };
    noteId = await createNoteStoringAgain(note, async () => {
      await upload(storagePath);
      update({ progressLabel: "Creating note…" });
    });
    update({ noteId });
    updateRow(current(), { noteId });
  }

  item = current();
  if (item.markers.length > 0 && !item.markersSaved) {
    update({ progressLabel: "Saving markers…" });
    await saveRecordingMarkers(noteId, userId, item.markers);
    update({ markersSaved: true });
  }

  item = current();
  if (item.linkedEventId) {
    await calendarService.linkNoteToEvent(noteId, item.linkedEventId).catch(() => undefined);
  }

  await settleLocalCopy(work.filePath, item.ownsUploadFile);

  item = current();
  if (item.pendingId) pendingRecordingsStore.remove(item.pendingId);
  removeUpload(queue, id);
}

/** A pending recording for the item, with its progress marks; answers the row's id. The store
 *  answers an existing row of the same recording instead of a new one. */
export function addPendingRow(item: UploadItem, patch: Partial<PendingRecording>): string {
  const row = pendingRecordingsStore.add({
    userId: item.userId,
    filePath: item.filePath,
    durationSec: item.durationSec,
    fileSize: item.fileSize,
    sampleRate: item.sampleRate,
  });
  // A row handed back for the same recording keeps the marks it has.
  const marks = definedFields({
    noteId: item.noteId,
    storagePath: item.storagePath,
    linkedEventId: item.linkedEventId,
  });
  pendingRecordingsStore.update(row.id, {
    ...patch,
    ...marks,
    recordedAt: new Date(item.recordingStartedAt).toISOString(),
  });
  return row.id;
}

/** Keeps the failed item in the list with its mapped text, mirrored into a pending recording. */
function recordFailure(queue: UploadQueue, id: string, error: unknown): void {
  const message = describeUploadError(error, "recording-upload");
  const item = findItem(queue, id);
  if (!item) return;
  let pendingId = item.pendingId;
  try {
    if (pendingId) pendingRecordingsStore.markFailed(pendingId, message);
    else pendingId = addPendingRow(item, { status: "failed", error: message });
  } catch (storeError) {
    console.error("[recording] failed to spill to pending:", storeError);
  }
  updateUpload(queue, id, {
    status: "error",
    errorMessage: message,
    pendingId,
    progressFraction: 0,
  });
}

/** The pending recordings whose item's pipeline runs in this page. */
const rowsInFlight = new Set<string>();

/** Runs the pipeline of one item to its end: success, a recorded failure, or the item gone.
 *  Never rejects. */
export async function runUpload(queue: UploadQueue, id: string): Promise<void> {
  const rowId = findItem(queue, id)?.pendingId;
  if (rowId) rowsInFlight.add(rowId);
  try {
    await runSteps(queue, id);
  } catch (error) {
    if (error instanceof ItemGone) return;
    recordFailure(queue, id, error);
  } finally {
    if (rowId) rowsInFlight.delete(rowId);
  }
}

/** Rows left "uploading" by a page that ended before their note existed wait for the user again
 *  as "pending". */
export function releaseInterruptedUploads(): void {
  for (const row of pendingRecordingsStore.getEveryUsersRows()) {
    if (row.status === "uploading" && !rowsInFlight.has(row.id)) {
      pendingRecordingsStore.update(row.id, { status: "pending" });
    }
  }
}

export async function retryUpload(queue: UploadQueue, id: string): Promise<void> {
  const item = findItem(queue, id);
  if (!item) return;
  try {
    updateRow(item, { status: "uploading" });
  } catch (error) {
    console.error("[recording] could not mark the pending recording as uploading:", error);
  }
  updateUpload(queue, id, {
    status: "uploading",
    errorMessage: undefined,
    progressLabel: "Retrying…",
    progressFraction: 0,
  });
  await runUpload(queue, id);
}

/** Drops the item with its file (unless it is an import's original) and its pending row. */
export function discardUpload(queue: UploadQueue, id: string): void {
  const item = findItem(queue, id);
  if (!item) return;
  if (item.source !== "upload" || item.ownsUploadFile) cleanupRecordingFile(item.filePath);
  if (item.pendingId) {
    try {
      pendingRecordingsStore.remove(item.pendingId);
    } catch (error) {
      console.error("[recording] failed to remove the pending recording:", error);
    }
  }
  removeUpload(queue, id);
}

/** Hands the item over to the pending recordings with status "pending". Markers not yet saved
 *  are not kept. When the row cannot be written the item stays in the list. */
export function saveUploadForLater(queue: UploadQueue, id: string): void {
  const item = findItem(queue, id);
  if (!item) return;
  try {
    if (item.pendingId) {
      pendingRecordingsStore.update(item.pendingId, { status: "pending", error: undefined });
    } else {
      addPendingRow(item, {});
    }
  } catch (error) {
    console.error("[recording] failed to save the upload for later:", error);
    return;
  }
  removeUpload(queue, id);
}
