// The steps that every way from a local recording to a note shares: the confirmed user, the
// measured file, the object path, the note created from the stored object, and the device's copy
// settled by the storage mode. The upload queue and the notes list's pending uploads both run them.
import { getAudioStorageMode, keepsLocalCopy } from "../account/user-settings";
import { FunctionsFetchError } from "@supabase/supabase-js";
import { functionErrorText, serviceClient } from "../platform/service";
import { keptRecordings, retireRecordingFile } from "./pending-recordings";
import { recordingFileSize } from "./recording-commands";
import { MAX_UPLOAD_BYTES } from "./upload";
import { NOT_AUTHENTICATED } from "./upload/authorized-fetch";
import { NOTE_CREATION_DEADLINE_MS } from "./upload/constants";
import { RequestStalled, withDeadline } from "./upload/deadlines";
import { ATTEMPTS, waitAfterNetworkError } from "./upload/fetch-with-retry";

const CREATE_NOTE_FUNCTION = "create-note-from-upload";
export const NO_NOTE_ID = "No noteId returned from server";
/** The function's refusal of a path with no stored object. */
const NOT_STORED = "storagePath is not stored";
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

/** Note creation found no object at the path: the recording has to be stored again. */
export class ObjectNotStored extends Error {}

type NoteAnswer = Awaited<ReturnType<typeof serviceClient.functions.invoke<{ noteId?: unknown }>>>;

/** One call of the function within its deadline; a network failure rejects. */
async function askForNote(body: Record<string, unknown>): Promise<NoteAnswer> {
  const answer = await withDeadline(CREATE_NOTE_FUNCTION, NOTE_CREATION_DEADLINE_MS, (signal) =>
    serviceClient.functions.invoke<{ noteId?: unknown }>(CREATE_NOTE_FUNCTION, { body, signal }),
  );
  if (answer.error instanceof FunctionsFetchError) throw answer.error;
  return answer;
}

/** Asks the service for the note of a stored recording; answers its id. The storage path is the
 *  call's idempotency key, so a call that got no answer in time or lost it on the network is
 *  sent again, up to four attempts. Throws `ObjectNotStored` when the service holds no object at
 *  the path, else the function's own error text where its answer has one. */
export async function createNoteFromUpload(upload: NoteFromUpload): Promise<string> {
  const body = {
    storagePath: upload.storagePath,
    source: upload.source,
    durationSec: Math.round(upload.durationSec),
    fileSizeBytes: upload.fileSizeBytes,
    mimeType: upload.mimeType,
    recordedAt: upload.recordedAt,
    createdVia: "desktop",
  };
  let answer: NoteAnswer;
  for (let attempt = 1; ; attempt++) {
    try {
      answer = await askForNote(body);
      break;
    } catch (error) {
      const lost = error instanceof RequestStalled || error instanceof FunctionsFetchError;
      if (!lost || attempt === ATTEMPTS) throw error;
      await waitAfterNetworkError(CREATE_NOTE_FUNCTION, error, attempt);
    }
  }
  const { data, error } = answer;
  if (error) {
    const text = await functionErrorText(error);
    if (text === NOT_STORED) throw new ObjectNotStored(text);
    throw text === error.message ? error : new Error(text);
  }
  const noteId = data?.noteId;
  if (typeof noteId !== "string" || noteId === "") throw new Error(NO_NOTE_ID);
  return noteId;
}

/** Creates the note of `upload`; when the service holds no object at its path, runs
 *  `uploadAgain` (which stores the recording at that same path) once and asks again. */
export async function createNoteStoringAgain(
  upload: NoteFromUpload,
  uploadAgain: () => Promise<unknown>,
): Promise<string> {
  try {
    return await createNoteFromUpload(upload);
  } catch (error) {
    if (!(error instanceof ObjectNotStored)) throw error;
    console.warn(`[upload] ${upload.storagePath} is not stored; uploading it again`);
    await uploadAgain();
    return createNoteFromUpload(upload);
  }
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
