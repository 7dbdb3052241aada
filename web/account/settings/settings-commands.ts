// Recording-engine commands the settings page runs: the recordings folder and the system-audio
// self-test (a failure becomes a result that carries its message).
import { invoke } from "../../platform/native";
import {
  requestSystemAudioPermission,
  runSystemAudioSelfTest,
  type SystemAudioSelfTest,
} from "../../recording/capture-permissions";

export async function openRecordingsFolder(): Promise<void> {
  try {
    const path = await invoke<string>("recordings_dir_path");
    await invoke("reveal_in_finder", { path });
  } catch (error) {
    console.warn("[settings] open recordings folder failed:", error);
  }
}

export async function testSystemAudio(): Promise<SystemAudioSelfTest> {
  await requestSystemAudioPermission();
  try {
    return await runSystemAudioSelfTest();
  } catch (error) {
    return {
      available: false,
      started: false,
      permissionGranted: false,
      frames: 0,
      peak: 0,
      sampleRate: 0,
      message: failureMessage(error) || "System-audio test failed.",
      diagnostics: "",
    };
  }
}

/** The text of a rejection: native commands reject with plain text. */
function failureMessage(error: unknown): string {
  if (typeof error === "string") return error;
  return error instanceof Error ? error.message : "";
}

/** A peak at least this loud counts as heard. */
export const HEARD_PEAK = 0.0005;
