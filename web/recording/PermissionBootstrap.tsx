// Asks for the recording permissions once after sign-in: the microphone when the system has not
// asked yet, and on macOS the system-audio permission once per device.
import { useEffect } from "react";
import { isDesktopRuntime } from "../platform/windows/desktop-runtime";
import { invoke } from "../platform/native";
import { isMacUserAgent } from "../platform/flags";
import { getCaptureSystemAudio } from "./recording-commands";

export const SYSTEM_AUDIO_PROMPTED_KEY = "velka_sysaudio_login_prompted";
const MICROPHONE_NOT_ASKED = 0;
const MICROPHONE_GRANTED = 3;

async function microphonePermissionStatus(): Promise<number> {
  try {
    return await invoke<number>("microphone_permission_status");
  } catch {
    return MICROPHONE_GRANTED;
  }
}

async function requestSystemAudioPermission(): Promise<boolean> {
  try {
    return await invoke<boolean>("request_system_audio_permission");
  } catch {
    return false;
  }
}

function systemAudioPrompted(): boolean {
  try {
    return window.localStorage.getItem(SYSTEM_AUDIO_PROMPTED_KEY) === "1";
  } catch {
    return false;
  }
}

export function PermissionBootstrap() {
  useEffect(() => {
    if (!isDesktopRuntime()) return;
    let mounted = true;
    void (async () => {
      if ((await microphonePermissionStatus()) === MICROPHONE_NOT_ASKED && mounted) {
        await invoke("request_microphone_permission").catch(() => undefined);
      }
      if (!mounted || !isMacUserAgent || !getCaptureSystemAudio() || systemAudioPrompted()) return;
      await requestSystemAudioPermission();
      try {
        window.localStorage.setItem(SYSTEM_AUDIO_PROMPTED_KEY, "1");
      } catch {
        // Asked again next time.
      }
    })();
    return () => {
      mounted = false;
    };
  }, []);
  return null;
}
