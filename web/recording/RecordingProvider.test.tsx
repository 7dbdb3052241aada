import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { removeFakeBridge } from "../platform/native/testing";
import { installRecordingBridge, STOPPED_TAKE } from "./recording-test-bridge";
import {
  MICROPHONE_ERROR,
  RecordingProvider,
  STOP_FAILED_ERROR,
  useRecording,
} from "./RecordingProvider";
import { UPLOAD_NOT_AVAILABLE } from "./upload-item";

function renderRecording() {
  return renderHook(() => useRecording(), { wrapper: RecordingProvider });
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

async function flush() {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
}

describe("RecordingProvider", () => {
  it("starts a take after discarding any leftover, with the system-audio preference", async () => {
    const { bridge } = installRecordingBridge();
    localStorage.setItem("velka_capture_system_audio", "0");
    const { result } = renderRecording();
    await act(() => result.current.startRecording());
    expect(result.current.phase).toBe("recording");
    expect(result.current.overlayVisible).toBe(true);
    expect(
      bridge.calls.map((call) => call.cmd).filter((cmd) => cmd.endsWith("_recording")),
    ).toEqual([
      "discard_recording",
      "set_tray_recording",
      "discard_recording",
      "start_recording",
      "set_tray_recording",
    ]);
    expect(bridge.argsOf("start_recording")).toEqual([{ captureSystemAudio: false }]);
    expect(bridge.argsOf("set_tray_recording")).toEqual([{ active: false }, { active: true }]);
  });

  it("counts elapsed seconds without the paused span", async () => {
    installRecordingBridge();
    const { result } = renderRecording();
    await act(() => result.current.startRecording());
    await act(() => vi.advanceTimersByTimeAsync(12_700));
    expect(result.current.elapsed).toBe(12);
    await act(() => result.current.pauseRecording());
    expect(result.current.phase).toBe("paused");
    await act(() => vi.advanceTimersByTimeAsync(60_000));
    await act(() => result.current.resumeRecording());
    await act(() => vi.advanceTimersByTimeAsync(1_000));
    expect(result.current.elapsed).toBe(13);
  });

  it.each([
    ["Audio thread not running", "Audio thread not running"],
    [new Error("denied"), MICROPHONE_ERROR],
  ])("shows the engine's refusal %s as %s", async (failure, shown) => {
    const { bridge } = installRecordingBridge();
    bridge.handle("start_recording", () => {
      throw failure;
    });
    const { result } = renderRecording();
    await act(async () => {
      expect(await result.current.startRecording()).toBe(false);
    });
    expect(result.current.phase).toBe("error");
    expect(result.current.errorMessage).toBe(shown);
  });

  it("queues a stopped take, links its meeting and returns to idle", async () => {
    installRecordingBridge();
    const { result } = renderRecording();
    await act(() => result.current.startRecording());
    act(() => result.current.setSelectedEvent({ id: "evt-1", title: "Standup" } as never));
    await act(async () => {
      expect(await result.current.handleStopAndUpload()).toBe(true);
    });
    await flush();
    expect(result.current.phase).toBe("idle");
    expect(result.current.selectedEvent).toBeNull();
    expect(result.current.uploads).toEqual([
      expect.objectContaining({
        filePath: STOPPED_TAKE.filePath,
        fileSize: STOPPED_TAKE.fileSize,
        linkedEventId: "evt-1",
        status: "error",
        errorMessage: UPLOAD_NOT_AVAILABLE,
      }),
    ]);
  });

  it("goes to the error state when the stop yields an empty take, queueing nothing", async () => {
    installRecordingBridge({ ...STOPPED_TAKE, fileSize: 0 });
    const { result } = renderRecording();
    await act(() => result.current.startRecording());
    await act(async () => {
      expect(await result.current.handleStopAndUpload()).toBe(false);
    });
    expect(result.current.phase).toBe("error");
    expect(result.current.errorMessage).toBe(STOP_FAILED_ERROR);
    expect(result.current.uploads).toEqual([]);
  });
});

describe("auto-stop", () => {
  it("counts down 10 s in the auto-stop window, then stops the take once", async () => {
    const { bridge, windows } = installRecordingBridge();
    const { result } = renderRecording();
    await act(() => result.current.startRecording());
    act(() => result.current.requestAutoStop("silence"));
    act(() => result.current.requestAutoStop("meeting-ended"));
    expect(result.current.pendingAutoStop).toMatchObject({ reason: "silence" });
    await flush();
    expect(windows.has("auto-stop-toast")).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(9_999));
    expect(bridge.argsOf("stop_recording")).toHaveLength(0);
    await act(() => vi.advanceTimersByTimeAsync(1));
    await flush();
    expect(bridge.argsOf("stop_recording")).toHaveLength(1);
    expect(result.current.pendingAutoStop).toBeNull();
    expect(result.current.phase).toBe("idle");
    expect(windows.has("auto-stop-toast")).toBe(false);
  });

  it("is ignored without a running take, and ends when the take is discarded", async () => {
    const { bridge, windows } = installRecordingBridge();
    const { result } = renderRecording();
    act(() => result.current.requestAutoStop("silence"));
    expect(result.current.pendingAutoStop).toBeNull();
    await act(() => result.current.startRecording());
    act(() => result.current.requestAutoStop("mic-released"));
    await flush();
    await act(() => result.current.discardRecording());
    await flush();
    expect(result.current.pendingAutoStop).toBeNull();
    expect(windows.has("auto-stop-toast")).toBe(false);
    await act(() => vi.advanceTimersByTimeAsync(20_000));
    expect(bridge.argsOf("stop_recording")).toHaveLength(0);
  });
});

describe("useRecording", () => {
  it("throws outside its provider", () => {
    expect(() => renderHook(() => useRecording())).toThrow(
      "useRecording must be used within RecordingProvider",
    );
  });
});
