// Asks for the recording permissions once after sign-in: the microphone when the system has not
// asked yet, and on macOS the system-audio permission once per device.
import { useEffect } from "react";
import { isDesktopRuntime } from "../platform/windows/desktop-runtime";
import { isMacUserAgent } from "../platform/flags";
import {
  getCaptureSystemAudio,
  getMicrophonePermissionStatus,
  requestMicrophonePermission,
  requestSystemAudioPermission,
} from "./RecordingProvider";

export const SYSTEM_AUDIO_PROMPTED_KEY = "velka_sysaudio_login_prompted";
const MICROPHONE_NOT_ASKED = 0;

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
      // The wrappers answer their fallbacks; the warnings cover only the unexpected.
      try {
        if ((await getMicrophonePermissionStatus()) === MICROPHONE_NOT_ASKED && mounted) {
          await requestMicrophonePermission();
        }
      } catch (error) {
        console.warn("[PermissionBootstrap] mic permission check failed:", error);
      }
      if (!mounted || !isMacUserAgent || !getCaptureSystemAudio() || systemAudioPrompted()) return;
      try {
        await requestSystemAudioPermission();
      } catch (error) {
        console.warn("[PermissionBootstrap] system-audio request failed:", error);
      }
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
