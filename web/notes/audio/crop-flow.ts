// The note page's crop flow without its page: whether a note offers the crop, the audio it crops,
// and a new note made from the clip.
import { serviceClient } from "../../platform/service/client";
import { functionErrorText } from "../../platform/service/function-error";
import { uploadBlobResumable } from "../../recording/upload";
import type { FeedAudioFile } from "../list/feed-types";
import { AUDIO_DOWNLOAD_FAILED, fetchNoteAudioBytes } from "./note-audio";
import type { CropResult } from "./ogg-crop";

export const CROP_NOT_AUTHENTICATED = "Not authenticated";
export const CROP_NO_NOTE_ID = "No noteId returned from server";
export const CROP_CREATE_FAILED = "Couldn't create the new note.";
const CLIP_TYPE = "audio/ogg";

/** What the crop needs of a note. */
export interface CroppableNote {
  audio_file_ids?: readonly string[] | null;
  audio_files?: FeedAudioFile | null;
}

/** The crop is offered for a note of at most one recording whose audio record is not deleted. */
export function canCropNote(note: CroppableNote | null | undefined): boolean {
  if (!note?.audio_files || note.audio_files.audio_deleted) return false;
  return (note.audio_file_ids ?? []).length <= 1;
}

/** What `CropDialog` opens with: the note's audio as Ogg Opus bytes and its recorded length. */
export interface CropSource {
  oggBytes: Uint8Array;
  durationSec: number;
}

/** Downloads the note's audio for the dialog; rejects with the text a blocking alert shows. */
export async function fetchCropSource(audio: FeedAudioFile): Promise<CropSource> {
  const oggBytes = await fetchNoteAudioBytes(audio).catch((error: unknown) => {
    throw new Error(
      error instanceof Error && error.message ? error.message : AUDIO_DOWNLOAD_FAILED,
    );
  });
  return { oggBytes, durationSec: audio.duration_sec ?? 0 };
}

type BlobUpload = typeof uploadBlobResumable;

/** Uploads the clip to the user's folder and makes a note of it; answers the new note's id. */
export async function createNoteFromCrop(
  clip: CropResult,
  newId: () => string = () => crypto.randomUUID(),
  upload: BlobUpload = uploadBlobResumable,
): Promise<string> {
  const { data } = await serviceClient.auth.getUser();
  if (!data.user) throw new Error(CROP_NOT_AUTHENTICATED);
  const storagePath = `${data.user.id}/${newId()}/recording.ogg`;
  const blob = new Blob([clip.bytes as Uint8Array<ArrayBuffer>], { type: CLIP_TYPE });
  await upload(blob, storagePath, CLIP_TYPE);
  const { data: answer, error } = await serviceClient.functions.invoke<{ noteId?: string }>(
    "create-note-from-upload",
    {
      body: {
        storagePath,
        source: "upload",
        durationSec: Math.max(clip.durationSec, 1),
        fileSizeBytes: clip.bytes.length,
        mimeType: CLIP_TYPE,
        recordedAt: new Date().toISOString(),
        createdVia: "desktop",
      },
    },
  );
  if (error) throw new Error(await functionErrorText(error));
  if (!answer?.noteId) throw new Error(CROP_NO_NOTE_ID);
  return answer.noteId;
}
