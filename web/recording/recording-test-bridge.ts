// Test support: the desktop host's bridge with the recording engine's commands and a window list.
import { installFakeBridge } from "../platform/native/testing";
import type { RecordingResult } from "./recording-commands";

export const STOPPED_TAKE: RecordingResult = {
  filePath: "/recordings/velka_recording_1.wav",
  durationSec: 12.5,
  fileSize: 400_000,
  sampleRate: 48_000,
};

export function installRecordingBridge(stopResult: RecordingResult = STOPPED_TAKE) {
  const windows = new Set(["main"]);
  const bridge = installFakeBridge({
    label: "main",
    commands: {
      "discard_recording": () => null,
      "start_recording": () => null,
      "pause_recording": () => null,
      "resume_recording": () => null,
      "stop_recording": () => stopResult,
      "set_tray_recording": () => null,
      "cleanup_orphaned_recording_files": () => 0,
      "cleanup_recording_file": () => null,
      "apply_overlay_window_behavior": () => null,
      "plugin:window|get_all_windows": () => [...windows],
      "plugin:window|primary_monitor": () => null,
      "plugin:window|show": () => null,
      "plugin:window|unminimize": () => null,
      "plugin:window|set_focus": () => null,
      "plugin:window|set_always_on_top": () => null,
      "plugin:window|close": (args) => {
        windows.delete((args as { label: string }).label);
        return null;
      },
      "plugin:webview|create_webview_window": (args) => {
        windows.add((args as { options: { label: string } }).options.label);
        return null;
      },
    },
  });
  return { bridge, windows };
}
