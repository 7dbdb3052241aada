// A finished take on its way to a note.

export interface UploadItem {
  id: string;
  filePath: string;
  durationSec: number;
  fileSize: number;
  sampleRate: number;
  /** Epoch milliseconds. */
  recordingStartedAt: number;
  status: "uploading" | "error";
  progressLabel: string;
  progressFraction: number;
  linkedEventId?: string;
  errorMessage?: string;
}

export const UPLOAD_NOT_AVAILABLE =
  "Uploading is not available yet; the recording stays on this device.";

/** Runs the upload of one item and answers the change to apply to it. The transfer to the hosted
 *  storage is not built yet, so every item ends as failed with its file left in place. */
export async function runUpload(item: UploadItem): Promise<Partial<UploadItem>> {
  console.warn("[recording] upload not available; the take stays at", item.filePath);
  return { status: "error", errorMessage: UPLOAD_NOT_AVAILABLE, progressFraction: 0 };
}
