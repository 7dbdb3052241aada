// The markers of a take saved beside its note: images into the bucket "marker-images", one row per
// marker into "recording_markers".
import { serviceClient } from "../platform/service";

const MARKER_IMAGES_BUCKET = "marker-images";
const RECORDING_MARKERS_TABLE = "recording_markers";

export interface RecordingMarker {
  id: string;
  /** The take's elapsed seconds when the marker was made, pauses excluded. */
  timestampSec: number;
  type: "tag" | "image";
  label: string | null;
  imageBlob: Blob | null;
  imagePreviewUrl: string | null;
  color: string | null;
  context: string | null;
  summary: string | null;
  summaryState?: "pending" | "done" | "error";
}

/** The file extension of an image's object, from its MIME type. */
export function imageExtensionForMime(mime: string): string {
  if (mime.includes("png")) return "png";
  if (mime.includes("webp")) return "webp";
  if (mime.includes("heic")) return "heic";
  return "jpg";
}

/** True for the storage's answer that the object exists already: an earlier attempt stored it. */
function isAlreadyStored(error: unknown): boolean {
  const { status, statusCode } = error as { status?: unknown; statusCode?: unknown };
  return status === 409 || statusCode === "409";
}

/** Stores the marker's image; answers its object name, or null when it could not be stored. */
async function storeImage(
  noteId: string,
  userId: string,
  marker: RecordingMarker,
): Promise<string | null> {
  const image = marker.imageBlob;
  if (marker.type !== "image" || !image) return null;
  const name = `${userId}/${noteId}/${marker.id}.${imageExtensionForMime(image.type)}`;
  try {
    const { error } = await serviceClient.storage
      .from(MARKER_IMAGES_BUCKET)
      .upload(name, image, { contentType: image.type, upsert: false });
    return !error || isAlreadyStored(error) ? name : null;
  } catch {
    return null;
  }
}

/** Saves `markers` for the note. Images that fail are saved without their path; a refused row
 *  write is logged and thrown, so that the caller can repeat this step. Rows are upserted by
 *  id, so a repeat writes each marker once. */
export async function saveRecordingMarkers(
  noteId: string,
  userId: string,
  markers: readonly RecordingMarker[],
): Promise<void> {
  const paths = await Promise.all(markers.map((marker) => storeImage(noteId, userId, marker)));
  const rows = markers.map((marker, index) => ({
    id: marker.id,
    note_id: noteId,
    user_id: userId,
    timestamp_sec: marker.timestampSec,
    type: marker.type,
    label: marker.label,
    image_storage_path: paths[index],
    color: marker.color,
  }));
  const { error } = await serviceClient
    .from(RECORDING_MARKERS_TABLE)
    .upsert(rows, { onConflict: "id" });
  if (error) {
    console.warn("Failed to save markers:", error);
    throw error;
  }
}
