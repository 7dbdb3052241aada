import { afterEach, describe, expect, it, vi } from "vitest";
import {
  AppWindow,
  BridgeUnavailableError,
  createWebviewWindow,
  currentWindowLabel,
  emit,
  emitTo,
  getAllWindows,
  getCurrentWindow,
  getVersion,
  hasBridge,
  invoke,
  listen,
  windowByLabel,
  type WebviewWindowOptions,
} from ".";
import { installFakeBridge, removeFakeBridge } from "./testing";

afterEach(removeFakeBridge);

describe("outside the desktop app", () => {
  it("has no bridge and no window label", () => {
    expect(hasBridge()).toBe(false);
    expect(currentWindowLabel()).toBeNull();
  });

  it("rejects commands and listeners instead of throwing synchronously", async () => {
    const pending = invoke("get_recordings_directory");
    await expect(pending).rejects.toBeInstanceOf(BridgeUnavailableError);
    await expect(listen("velka:meeting:started", () => {})).rejects.toBeInstanceOf(
      BridgeUnavailableError,
    );
    expect(() => getCurrentWindow()).toThrow(BridgeUnavailableError);
  });
});

describe("commands", () => {
  it("sends named arguments as JSON and resolves with the JSON answer", async () => {
    const bridge = installFakeBridge({
      commands: {
        stop_recording: () => ({ filePath: "/r/velka_recording_1.wav", durationSec: 1.5 }),
      },
    });
    const result = await invoke("stop_recording", { when: new Date(0), skipped: undefined });
    expect(result).toEqual({ filePath: "/r/velka_recording_1.wav", durationSec: 1.5 });
    // Only what survives JSON reaches the host.
    expect(bridge.calls).toEqual([
      { cmd: "stop_recording", args: { when: "1970-01-01T00:00:00.000Z" } },
    ]);
  });

  it("passes raw bytes through and resolves with an ArrayBuffer answer", async () => {
    const bytes = new Uint8Array([1, 2, 3]);
    const bridge = installFakeBridge({
      commands: { read_recording_file_chunk: () => new Uint8Array([9, 8, 7, 6]).buffer },
    });
    const answer = await invoke<ArrayBuffer>("read_recording_file_chunk", bytes);
    expect(answer).toBeInstanceOf(ArrayBuffer);
    expect([...new Uint8Array(answer)]).toEqual([9, 8, 7, 6]);
    expect(bridge.argsOf("read_recording_file_chunk")).toEqual([bytes]);
  });

  it("rejects with the command's error text", async () => {
    installFakeBridge({
      commands: {
        start_recording: () => {
          throw "Already recording";
        },
      },
    });
    await expect(invoke("start_recording", { captureSystemAudio: true })).rejects.toBe(
      "Already recording",
    );
    await expect(invoke("no_such_command")).rejects.toBe("Unknown command: no_such_command");
  });

  it("asks the app plug-in for the version", async () => {
    installFakeBridge({ commands: { "plugin:app|version": () => "0.1.28" } });
    await expect(getVersion()).resolves.toBe("0.1.28");
  });
});

describe("events", () => {
  it("delivers events until unlistened; unlistening twice is harmless", async () => {
    const bridge = installFakeBridge();
    const received: unknown[] = [];
    const unlisten = await listen<{ app: string | null }>("velka:meeting:started", (event) =>
      received.push(event),
    );
    bridge.emit("velka:meeting:started", { app: "Zoom", source: "mic" });
    unlisten();
    unlisten();
    bridge.emit("velka:meeting:started", { app: "Teams", source: "mic" });
    expect(received).toEqual([
      { event: "velka:meeting:started", payload: { app: "Zoom", source: "mic" } },
    ]);
    expect(bridge.listenerCount("velka:meeting:started")).toBe(0);
  });

  it("emits to every window through the event plug-in", async () => {
    const bridge = installFakeBridge();
    const handler = vi.fn();
    await listen("velka:tray:quick-note", handler);
    await emit("velka:tray:quick-note", { source: "tray" });
    expect(bridge.argsOf("plugin:event|emit")).toEqual([
      { event: "velka:tray:quick-note", payload: { source: "tray" } },
    ]);
    expect(handler).toHaveBeenCalledWith({
      event: "velka:tray:quick-note",
      payload: { source: "tray" },
    });
  });

  it("emits to one window by label", async () => {
    const bridge = installFakeBridge({ label: "recording-indicator" });
    const handler = vi.fn();
    await listen("velka:indicator:state", handler);
    await emitTo("main", "velka:indicator:action", { action: "stop" });
    await emitTo("recording-indicator", "velka:indicator:state", { paused: true });
    expect(bridge.argsOf("plugin:event|emit_to")).toEqual([
      { target: "main", event: "velka:indicator:action", payload: { action: "stop" } },
      { target: "recording-indicator", event: "velka:indicator:state", payload: { paused: true } },
    ]);
    expect(handler).toHaveBeenCalledTimes(1);
    expect(handler).toHaveBeenCalledWith({
      event: "velka:indicator:state",
      payload: { paused: true },
    });
  });
});

describe("windows", () => {
  it("addresses every window operation by label", async () => {
    const bridge = installFakeBridge({
      label: "info-toast",
      commands: {
        "plugin:window|is_visible": () => true,
        "plugin:window|scale_factor": () => 1.25,
        "plugin:window|get_all_windows": () => ["main", "info-toast"],
        "plugin:window|set_position": () => null,
        "plugin:window|set_always_on_top": () => null,
        "plugin:window|set_focus": () => null,
      },
    });
    expect(currentWindowLabel()).toBe("info-toast");
    const current = getCurrentWindow();
    await current.setPosition({ x: 10, y: 20 });
    await current.setAlwaysOnTop(true);
    await expect(current.isVisible()).resolves.toBe(true);
    await expect(current.scaleFactor()).resolves.toBe(1.25);
    await windowByLabel("main").setFocus();
    const windows = await getAllWindows();
    expect(windows.map((w) => w.label)).toEqual(["main", "info-toast"]);
    expect(bridge.calls).toEqual([
      { cmd: "plugin:window|set_position", args: { label: "info-toast", value: { x: 10, y: 20 } } },
      { cmd: "plugin:window|set_always_on_top", args: { label: "info-toast", value: true } },
      { cmd: "plugin:window|is_visible", args: { label: "info-toast" } },
      { cmd: "plugin:window|scale_factor", args: { label: "info-toast" } },
      { cmd: "plugin:window|set_focus", args: { label: "main" } },
      { cmd: "plugin:window|get_all_windows", args: { label: "info-toast" } },
    ]);
  });

  it("creates a web view window and hands back its handle", async () => {
    const bridge = installFakeBridge({
      commands: { "plugin:webview|create_webview_window": () => null },
    });
    const options: WebviewWindowOptions = {
      label: "auto-stop-toast",
      url: "index.html?velka-window=auto-stop-toast",
      title: "",
      width: 360,
      height: 120,
      decorations: false,
      transparent: true,
      backgroundColor: [0, 0, 0, 0],
      resizable: false,
      alwaysOnTop: true,
      skipTaskbar: true,
      focus: false,
      shadow: false,
      visibleOnAllWorkspaces: true,
    };
    const created = await createWebviewWindow(options);
    expect(created).toBeInstanceOf(AppWindow);
    expect(created.label).toBe("auto-stop-toast");
    expect(bridge.argsOf("plugin:webview|create_webview_window")).toEqual([{ options }]);
  });

  it("rejects with the host's reason when the window cannot be created", async () => {
    installFakeBridge({
      commands: {
        "plugin:webview|create_webview_window": () => {
          throw "a window with label `info-toast` already exists";
        },
      },
    });
    await expect(
      createWebviewWindow({ label: "info-toast" } as WebviewWindowOptions),
    ).rejects.toMatch(/already exists/);
  });
});
