// The file formats of uploads: which MIME type a path's extension names, and the WAV-to-Ogg Opus
// compression that a take gets before it is uploaded.
import { invoke } from "../platform/native";
import { ownValue } from "../platform/own-value";
import type { RecordingResult } from "./recording-commands";

/** Known audio extensions (lower case, no dot) and their MIME types. */
export const AUDIO_MIME_BY_EXT: Readonly<Record<string, string>> = {
  ogg: "audio/ogg",
  oga: "audio/ogg",
  opus: "audio/ogg",
  mp3: "audio/mpeg",
  m4a: "audio/mp4",
  mp4: "audio/mp4",
  aac: "audio/aac",
  wav: "audio/wav",
  flac: "audio/flac",
  webm: "audio/webm",
  caf: "audio/x-caf",
  aif: "audio/aiff",
  aiff: "audio/aiff",
};

export interface UploadFormat {
  mime: string;
  extension: string;
}

/** The MIME type and extension of `path`; throws for an extension outside the table. */
export function mimeForPath(path: string): UploadFormat {
  const extension = path.slice(path.lastIndexOf(".") + 1).toLowerCase();
  const mime = ownValue(AUDIO_MIME_BY_EXT, extension);
  if (!mime) throw new Error(`Unsupported desktop audio format: ${path}`);
  return { mime, extension };
}

export interface CompressedUpload extends RecordingResult, UploadFormat {
  mime: "audio/ogg";
  extension: "ogg";
  codec: "opus";
}

/** Encodes the WAV at `path` to Ogg Opus beside it (the engine then deletes the WAV). */
export async function compressForUpload(path: string): Promise<CompressedUpload> {
  let result: RecordingResult;
  try {
    result = await invoke<RecordingResult>("compress_recording_file_opus", { path });
  } catch (error) {
    console.warn("[compress] Opus encode failed:", error);
    throw error instanceof Error ? error : new Error(String(error));
  }
  const { filePath, fileSize, durationSec, sampleRate } = result;
  return {
    filePath,
    fileSize,
    durationSec,
    sampleRate,
    mime: "audio/ogg",
    extension: "ogg",
    codec: "opus",
  };
}
