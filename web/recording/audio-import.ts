// Importing an existing audio or video file: the user picks it, the engine writes a compact Ogg
// Opus copy (the user's file is only read), and the copy becomes an upload item of source
// "upload" that owns its file.
import { openFileDialog } from "../platform/native";
import { recordingFileSize, transcodeImportToOpus } from "./recording-commands";
import { mimeForPath } from "./upload-formats";
import type { UploadItem } from "./upload-item";

export const IMPORT_EXTENSIONS = [
  "ogg",
  "oga",
  "opus",
  "mp3",
  "m4a",
  "mp4",
  "aac",
  "wav",
  "flac",
  "webm",
  "caf",
  "aif",
  "aiff",
  "ts",
  "m2ts",
  "mts",
] as const;

export const IMPORT_ERROR_TEXTS = {
  conversion: "Couldn't convert this audio file. It may be corrupt or use an unsupported codec.",
  unsupported: "Unsupported audio format.",
} as const;

export type ImportOutcome =
  | { kind: "item"; item: UploadItem }
  | { kind: "cancelled" }
  /** `message` is the text shown to the user. */
  | { kind: "failed"; message: string };

/** The path the user chose, or null (nothing chosen, or the dialog failed). */
async function chooseFile(): Promise<string | null> {
  try {
    const chosen = await openFileDialog({
      title: "Import audio",
      multiple: false,
      directory: false,
      filters: [{ name: "Audio", extensions: [...IMPORT_EXTENSIONS] }],
    });
    return (Array.isArray(chosen) ? chosen[0] : chosen) || null;
  } catch (error) {
    console.error("[import] file dialog failed:", error);
    return null;
  }
}

/** Lets the user pick a file and has the engine convert it; answers the upload item for the copy,
 *  queued for `userId`. */
export async function prepareImport(userId: string | null): Promise<ImportOutcome> {
  const source = await chooseFile();
  if (!source) return { kind: "cancelled" };
  let copy: string;
  try {
    copy = (await transcodeImportToOpus(source)).filePath;
  } catch (error) {
    console.error("[import] transcode failed:", error);
    return {
      kind: "failed",
      message: error instanceof Error ? error.message : IMPORT_ERROR_TEXTS.conversion,
    };
  }
  try {
    mimeForPath(copy);
  } catch {
    return { kind: "failed", message: IMPORT_ERROR_TEXTS.unsupported };
  }
  return {
    kind: "item",
    item: {
      id: crypto.randomUUID(),
      filePath: copy,
      durationSec: 0,
      fileSize: await recordingFileSize(copy),
      sampleRate: 0,
      recordingStartedAt: Date.now(),
      userId,
      status: "uploading",
      progressLabel: "Preparing import…",
      progressFraction: 0,
      markers: [],
      markersSaved: false,
      source: "upload",
      ownsUploadFile: true,
    },
  };
}
