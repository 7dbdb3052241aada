// A finished take or an imported file on its way to a note.
import type { RecordingMarker } from "./marker-save";

export interface UploadItem {
  id: string;
  /** The file to upload; the Ogg file's path once a WAV take is compressed. */
  filePath: string;
  durationSec: number;
  fileSize: number;
  sampleRate: number;
  /** Epoch milliseconds. */
  recordingStartedAt: number;
  /** The user signed in when the item was queued; only that user's session may upload it. */
  userId: string | null;
  status: "uploading" | "error";
  progressLabel: string;
  progressFraction: number;
  markers: RecordingMarker[];
  linkedEventId?: string;
  /** Progress marks: a step whose mark is set is never done again. */
  markersSaved: boolean;
  storagePath?: string;
  noteId?: string;
  /** The pending recording that mirrors the item since its first failure. */
  pendingId?: string;
  errorMessage?: string;
  /** Set for imports; a take is sent as "mic". */
  source?: "upload";
  /** True when the file is a copy made for the upload, deleted after success or discard. */
  ownsUploadFile?: boolean;
}
