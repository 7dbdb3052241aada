// The note page's hosted reads and writes: the note with its audio file, its summaries, its
// recording markers with signed picture addresses, the status write of a first summary, the
// summary function, and the summary row's edit and delete.
import { serviceClient } from "../../platform/service";
import {
  checkedMarkers,
  checkedNote,
  type Note,
  type NoteSummary,
  type RecordingMarker,
} from "./note-records";

export const MARKER_IMAGES_BUCKET = "marker-images";
export const SIGNED_URL_SECONDS = 3600;
const SUMMARY_SELECT = "*, summary_templates(id, name)";

/** The note with its embedded audio file, its speaker names checked; null when no readable row matches. */
export async function loadNote(id: string): Promise<Note | null> {
  const { data } = await serviceClient
    .from("notes")
    .select("*, audio_files(*)")
    .eq("id", id)
    .single<Note>();
  return data ? checkedNote(data) : null;
}

/** The note's summaries, oldest first; null when the read gave no data. */
export async function loadSummaries(noteId: string): Promise<NoteSummary[] | null> {
  const { data } = await serviceClient
    .from("note_summaries")
    .select(SUMMARY_SELECT)
    .eq("note_id", noteId)
    .order("created_at", { ascending: true });
  return (data as NoteSummary[] | null) ?? null;
}

async function signedImageUrl(path: string): Promise<string | null> {
  const { data } = await serviceClient.storage
    .from(MARKER_IMAGES_BUCKET)
    .createSignedUrl(path, SIGNED_URL_SECONDS);
  return data?.signedUrl ?? null;
}

/** The note's well-formed markers by time, each picture marker with its signed address; null when the read
 *  gave no data. */
export async function loadMarkers(noteId: string): Promise<RecordingMarker[] | null> {
  const { data } = await serviceClient
    .from("recording_markers")
    .select("*")
    .eq("note_id", noteId)
    .order("timestamp_sec", { ascending: true });
  if (!data) return null;
  return Promise.all(
    checkedMarkers(data, noteId).map(async (marker) =>
      marker.type === "image" && marker.image_storage_path
        ? { ...marker, image_url: await signedImageUrl(marker.image_storage_path) }
        : marker,
    ),
  );
}

/** The signed-in user's id, or null. */
export async function signedInUserId(): Promise<string | null> {
  const { data } = await serviceClient.auth.getUser();
  return data.user?.id ?? null;
}

/** Writes the note's status (with `updated_at` now); answers the refusal, if any. */
export async function writeNoteStatus(noteId: string, status: string) {
  const { error } = await serviceClient
    .from("notes")
    .update({ status, updated_at: new Date().toISOString() })
    .eq("id", noteId);
  return error;
}

/** Asks the service for a summary of the note with the template. Throws when the call fails or
 *  the function answers an `error`. */
export async function requestSummary(noteId: string, templateId: string): Promise<void> {
  const { data, error } = await serviceClient.functions.invoke("generate-summary", {
    body: { noteId, templateId },
  });
  if (error) throw error;
  const refusal = (data as { error?: unknown } | null)?.error;
  if (refusal) throw new Error(String(refusal));
}

/** Stores the summary's title and content; answers the refusal, if any. */
export async function writeSummary(id: string, title: string, content: string) {
  const { error } = await serviceClient
    .from("note_summaries")
    .update({ title, content })
    .eq("id", id);
  return error;
}

export async function removeSummary(id: string) {
  const { error } = await serviceClient.from("note_summaries").delete().eq("id", id);
  return error;
}
