// Deleting a note with the audio no other note uses, and deleting only a note's stored audio.
// Nothing is removed before the service has deleted the note: a refused deletion leaves every
// object and row in place.
import { serviceClient } from "../../platform/service/client";

export const AUDIO_BUCKET = "audio";
/** Dispatched on the window after a note is deleted; the memory store listens for it. */
export const NOTE_DELETED_EVENT = "velka:note-deleted";
export const AUDIO_SHARED = "This recording is also used by another note.";

/** A refusal as the callers show or log it. */
export interface ServiceFailure {
  message: string;
}

export interface ServiceOutcome {
  error: ServiceFailure | null;
}

const SIBLING_EXTENSIONS = [".asr", ".ogg", ".mp3"];

/** The path without the extension of its last segment (cut at that segment's last "."). */
export function audioPathStem(path: string): string {
  const segmentStart = path.lastIndexOf("/") + 1;
  const dot = path.lastIndexOf(".");
  return dot >= segmentStart ? path.slice(0, dot) : path;
}

/** The names one recording may be kept under: the path itself, then its stem with ".asr", ".ogg"
 *  and ".mp3", without repeats. */
export function audioSiblingPaths(path: string): string[] {
  const stem = audioPathStem(path);
  return [...new Set([path, ...SIBLING_EXTENSIONS.map((extension) => stem + extension)])];
}

/** Whether another note than `noteId` still refers to the audio file; a failed check counts as
 *  shared, so that nothing in use is removed. */
export async function isAudioFileShared(audioFileId: string, noteId: string): Promise<boolean> {
  try {
    const single = await serviceClient
      .from("notes")
      .select("id")
      .eq("audio_file_id", audioFileId)
      .neq("id", noteId)
      .limit(1);
    if (single.error || (single.data?.length ?? 0) > 0) return true;
    const merged = await serviceClient
      .from("notes")
      .select("id")
      .contains("audio_file_ids", [audioFileId])
      .neq("id", noteId)
      .limit(1);
    return Boolean(merged.error) || (merged.data?.length ?? 0) > 0;
  } catch {
    return true;
  }
}

/** The note's audio file ids, `audio_file_id` first; none when the read fails. */
async function noteAudioIds(noteId: string): Promise<string[]> {
  const { data, error } = await serviceClient
    .from("notes")
    .select("audio_file_id, audio_file_ids")
    .eq("id", noteId)
    .single();
  if (error || !data) return [];
  const note = data as { audio_file_id: string | null; audio_file_ids: string[] | null };
  const ids = [note.audio_file_id, ...(note.audio_file_ids ?? [])];
  return [...new Set(ids.filter((id): id is string => Boolean(id)))];
}

/** The stored path of each audio file id; none when the read fails. */
async function storagePaths(audioFileIds: string[]): Promise<Map<string, string>> {
  const { data, error } = await serviceClient
    .from("audio_files")
    .select("id, storage_path")
    .in("id", audioFileIds);
  if (error || !data) return new Map();
  return new Map(
    (data as Array<{ id: string; storage_path: string | null }>).map((row) => [
      row.id,
      row.storage_path ?? "",
    ]),
  );
}

/** Removes the objects and rows of the audio files no other note uses. Failures are passed over:
 *  a failed sharing check keeps that file. */
async function purgeUnsharedAudio(
  audioFileIds: string[],
  paths: Map<string, string>,
  noteId: string,
): Promise<void> {
  const unshared: string[] = [];
  for (const id of audioFileIds) {
    if (!(await isAudioFileShared(id, noteId))) unshared.push(id);
  }
  if (unshared.length === 0) return;
  const objects = unshared
    .map((id) => paths.get(id) ?? "")
    .filter((path) => path !== "")
    .flatMap(audioSiblingPaths);
  if (objects.length > 0) await serviceClient.storage.from(AUDIO_BUCKET).remove(objects);
  await serviceClient.from("audio_files").delete().in("id", unshared);
}

/** Deletes the note with everything that belongs to it; then the audio that no other note uses,
 *  and tells the window. Resolves with the service's refusal of the deletion, or none. */
export async function deleteNote(noteId: string): Promise<ServiceOutcome> {
  const audioFileIds = await noteAudioIds(noteId);
  const paths = audioFileIds.length > 0 ? await storagePaths(audioFileIds) : new Map();
  const { error } = await serviceClient.rpc("delete_note_cascade", { p_note_id: noteId });
  if (error) return { error };
  if (audioFileIds.length > 0) await purgeUnsharedAudio(audioFileIds, paths, noteId);
  if (typeof window !== "undefined") window.dispatchEvent(new Event(NOTE_DELETED_EVENT));
  return { error: null };
}

/** Deletes a note's stored recording (every sibling name) and marks its audio record deleted; the
 *  note and its transcript stay. Refused while another note uses the recording. */
export async function deleteNoteAudio(
  audioFileId: string,
  storagePath: string,
  noteId: string,
): Promise<ServiceOutcome> {
  if (await isAudioFileShared(audioFileId, noteId)) return { error: { message: AUDIO_SHARED } };
  const removal = await serviceClient.storage
    .from(AUDIO_BUCKET)
    .remove(audioSiblingPaths(storagePath));
  if (removal.error) return { error: removal.error };
  const { error } = await serviceClient
    .from("audio_files")
    .update({ audio_deleted: true })
    .eq("id", audioFileId);
  return { error };
}
