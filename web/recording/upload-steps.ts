// The steps that every way from a local recording to a note shares: the confirmed user, the
// measured file, the object path, the note created from the stored object, and the device's copy
// settled by the storage mode. The upload queue and the notes list's pending uploads both run them.
import { getAudioStorageMode, keepsLocalCopy } from "../account/user-settings";
import { functionErrorText, serviceClient } from "../platform/service";
import { keptRecordings, retireRecordingFile } from "./pending-recordings";
import { recordingFileSize } from "./recording-commands";
import { MAX_UPLOAD_BYTES } from "./upload";
import { NOT_AUTHENTICATED } from "./upload/authorized-fetch";

const CREATE_NOTE_FUNCTION = "create-note-from-upload";
export const NO_NOTE_ID = "No noteId returned from server";
const GIB = 1024 * 1024 * 1024;

/** Removes the file and its ".ogg" or ".wav" sibling, not awaited; should that not happen, the
 *  start-up sweep removes it. */
export function cleanupRecordingFile(path: string): void {
  retireRecordingFile(path);
}

/** The signed-in user's id as the service confirms it, when it is `expectedUserId`. */
export async function confirmedUserId(expectedUserId: string | null): Promise<string> {
  const { data, error } = await serviceClient.auth.getUser();
  if (data.user) {
    if (data.user.id !== expectedUserId) throw new Error(NOT_AUTHENTICATED);
    return data.user.id;
  }
  // An unreachable service is reported as such; a missing or refused session as signed out.
  if (error && error.name === "AuthRetryableFetchError") throw error;
  throw new Error(NOT_AUTHENTICATED);
}

/** The file's size on disk, checked against the upload limit; `notFoundText` when it is missing
 *  or empty. */
export async function measureUploadFile(path: string, notFoundText: string): Promise<number> {
  const size = await recordingFileSize(path);
  if (!size) throw new Error(notFoundText);
  if (size > MAX_UPLOAD_BYTES) {
    throw new Error(
      `File too large (${(size / GIB).toFixed(2)} GB). Split the recording or contact support.`,
    );
  }
  return size;
}

/** A new object path in the user's folder of the bucket "audio". */
export const uploadObjectPath = (userId: string, extension: string) =>
  `${userId}/${crypto.randomUUID()}/recording.${extension}`;

export interface NoteFromUpload {
  storagePath: string;
  source: string;
  durationSec: number;
  fileSizeBytes: number;
  mimeType: string;
  /** ISO text. */
  recordedAt: string;
}

/** Asks the service for the note of a stored recording; answers its id. Throws the function's
 *  own error text where its answer has one. */
export async function createNoteFromUpload(upload: NoteFromUpload): Promise<string> {
  const { data, error } = await serviceClient.functions.invoke<{ noteId?: unknown }>(
    CREATE_NOTE_FUNCTION,
    {
      body: {
        storagePath: upload.storagePath,
        source: upload.source,
        durationSec: Math.round(upload.durationSec),
        fileSizeBytes: upload.fileSizeBytes,
        mimeType: upload.mimeType,
        recordedAt: upload.recordedAt,
        createdVia: "desktop",
      },
    },
  );
  if (error) {
    const text = await functionErrorText(error);
    throw text === error.message ? error : new Error(text);
  }
  const noteId = data?.noteId;
  if (typeof noteId !== "string" || noteId === "") throw new Error(NO_NOTE_ID);
  return noteId;
}

/** The device's copy after success: removed when `ownsFile` or the storage mode keeps none; a
 *  kept copy is remembered so that the start-up sweep spares it. */
export async function settleLocalCopy(path: string, ownsFile = false): Promise<void> {
  const mode = await getAudioStorageMode();
  if (ownsFile || !keepsLocalCopy(mode)) {
    cleanupRecordingFile(path);
    return;
  }
  try {
    keptRecordings.add(path);
  } catch (error) {
    console.warn("[recording] could not remember the kept copy:", error);
  }
}
