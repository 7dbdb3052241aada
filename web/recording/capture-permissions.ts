// The system-audio preference of the device and thin wrappers around the engine's permission
// commands, for the recording controller, the permission bootstrap and the settings page.
import { invoke } from "../platform/native";

export const CAPTURE_SYSTEM_AUDIO_KEY = "velka_capture_system_audio";
/** What "microphone_permission_status" answers when access is granted. */
export const MICROPHONE_GRANTED = 3;

/** The answer of the system-audio self-test. */
export interface SystemAudioSelfTest {
  available: boolean;
  started: boolean;
  permissionGranted: boolean;
  frames: number;
  peak: number;
  sampleRate: number;
  message: string;
  diagnostics: string;
}

/** System audio is captured unless the stored preference is "0". */
export function getCaptureSystemAudio(): boolean {
  try {
    return window.localStorage.getItem(CAPTURE_SYSTEM_AUDIO_KEY) !== "0";
  } catch {
    return true;
  }
}

export function setCaptureSystemAudio(enabled: boolean): void {
  try {
    window.localStorage.setItem(CAPTURE_SYSTEM_AUDIO_KEY, enabled ? "1" : "0");
  } catch (error) {
    console.warn("[recording] could not store the system-audio preference:", error);
  }
}

export async function loadCaptureSystemAudio(): Promise<boolean> {
  return getCaptureSystemAudio();
}

/** Asks for the system-audio permission; false when the request fails. */
export async function requestSystemAudioPermission(): Promise<boolean> {
  try {
    return await invoke<boolean>("request_system_audio_permission");
  } catch {
    return false;
  }
}

/** The microphone permission status (0: not asked yet, 3: granted); 3 when the call fails. */
export async function getMicrophonePermissionStatus(): Promise<number> {
  try {
    return await invoke<number>("microphone_permission_status");
  } catch {
    return MICROPHONE_GRANTED;
  }
}

export async function requestMicrophonePermission(): Promise<void> {
  await invoke("request_microphone_permission").catch(() => undefined);
}

/** Listens to the system's audio for a moment; failures reach the caller. */
export const runSystemAudioSelfTest = () => invoke<SystemAudioSelfTest>("system_audio_self_test");
