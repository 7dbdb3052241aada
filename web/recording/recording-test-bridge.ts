// Test support: the desktop host's bridge with the recording engine's commands and a window list.
import { installFakeBridge } from "../platform/native/testing";
import type { RecordingResult } from "./recording-commands";

export const STOPPED_TAKE: RecordingResult = {
  filePath: "/recordings/velka_recording_1.wav",
  durationSec: 12.5,
  fileSize: 400_000,
  sampleRate: 48_000,
};

const TAKE_CONTROLS = new Set(["start_recording", "stop_recording", "discard_recording"]);

/** The 44-byte header of a mono 16-bit WAV at 48 kHz, as the engine writes it. */
export function wavHeader(sampleRate = 48_000): ArrayBuffer {
  const header = new ArrayBuffer(44);
  const view = new DataView(header);
  view.setUint32(24, sampleRate, true);
  view.setUint32(28, sampleRate * 2, true);
  return header;
}

/** The engine: a take is armed from its start to its stop or discard, and its file is
 *  `stopResult`'s, which measures `stopResult.fileSize` bytes on disk. */
export function installRecordingBridge(stopResult: RecordingResult = STOPPED_TAKE) {
  const windows = new Set(["main"]);
  const engine = { armed: false };
  const takePath = stopResult.filePath || STOPPED_TAKE.filePath;
  const bridge = installFakeBridge({
    label: "main",
    commands: {
      "discard_recording": () => {
        engine.armed = false;
        return null;
      },
      "start_recording": () => {
        engine.armed = true;
        return null;
      },
      "pause_recording": () => null,
      "resume_recording": () => null,
      "stop_recording": () => {
        engine.armed = false;
        return stopResult;
      },
      // As the engine, the take's file is forgotten once a stop or discard is asked for, also
      // when a test's own answer of those commands replaces the ones here.
      "recording_take_path": () => {
        const asks = bridge.calls.map((call) => call.cmd).filter((cmd) => TAKE_CONTROLS.has(cmd));
        return engine.armed && asks.at(-1) === "start_recording" ? takePath : null;
      },
      "recording_file_size": () => STOPPED_TAKE.fileSize,
      "read_recording_file_chunk": () => wavHeader(),
      "set_tray_recording": () => null,
      "list_orphaned_recordings": () => [],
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
  return { bridge, windows, engine };
}
