// The recording engine's commands as the recording controller calls them.
import { invoke } from "../platform/native";

export interface RecordingResult {
  filePath: string;
  durationSec: number;
  fileSize: number;
  sampleRate: number;
}

export const CAPTURE_SYSTEM_AUDIO_KEY = "velka_capture_system_audio";

/** System audio is captured unless the stored preference is "0". */
export function getCaptureSystemAudio(): boolean {
  try {
    return window.localStorage.getItem(CAPTURE_SYSTEM_AUDIO_KEY) !== "0";
  } catch {
    return true;
  }
}

export const startRecordingCommand = () =>
  invoke<null>("start_recording", { captureSystemAudio: getCaptureSystemAudio() });
export const pauseRecordingCommand = () => invoke<null>("pause_recording");
export const resumeRecordingCommand = () => invoke<null>("resume_recording");
export const stopRecordingCommand = () => invoke<RecordingResult>("stop_recording");
export const discardRecordingCommand = () => invoke<null>("discard_recording");
export const setTrayRecording = (active: boolean) => invoke<null>("set_tray_recording", { active });
