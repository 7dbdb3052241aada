// The recording engine's commands as the recording flow calls them.
import { invoke } from "../platform/native";

export interface RecordingResult {
  filePath: string;
  durationSec: number;
  fileSize: number;
  sampleRate: number;
}

/** The engine's Ogg Opus copy of an imported file. */
export interface ImportTranscodeResult {
  filePath: string;
  fileSize: number;
  mime: string;
  extension: string;
}

export const startRecordingCommand = (captureSystemAudio: boolean) =>
  invoke<null>("start_recording", { captureSystemAudio });
export const pauseRecordingCommand = () => invoke<null>("pause_recording");
export const resumeRecordingCommand = () => invoke<null>("resume_recording");
export const stopRecordingCommand = () => invoke<RecordingResult>("stop_recording");
export const discardRecordingCommand = () => invoke<null>("discard_recording");
export const setTrayRecording = (active: boolean) => invoke<null>("set_tray_recording", { active });
/** Seconds since the engine last heard signal on the take; 0 when idle or paused. */
export const recordingSilenceSeconds = () => invoke<number>("recording_silence_seconds");
export const transcodeImportToOpus = (path: string) =>
  invoke<ImportTranscodeResult>("transcode_import_to_opus", { path });

/** The file's size in bytes; 0 when the engine cannot tell. */
export async function recordingFileSize(path: string): Promise<number> {
  return Number(await invoke<number>("recording_file_size", { path }).catch(() => 0)) || 0;
}
