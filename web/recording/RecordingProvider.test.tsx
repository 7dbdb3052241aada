import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { removeFakeBridge } from "../platform/native/testing";
import { installRecordingBridge, STOPPED_TAKE } from "./recording-test-bridge";
import { PENDING_RECORDINGS_KEY, UPLOAD_ERROR_TEXTS } from "./pending-recordings";
import { MICROPHONE_ERROR, RecordingProvider, useRecording } from "./RecordingProvider";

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

  it("sweeps leftover takes once at mount, sparing the pending recordings' files", async () => {
    const { bridge } = installRecordingBridge();
    const pendingTake = "/recordings/velka_recording_7.ogg";
    localStorage.setItem(
      PENDING_RECORDINGS_KEY,
      JSON.stringify([{ id: "p1", userId: "u1", filePath: pendingTake, status: "pending" }]),
    );
    bridge.handle("recording_file_size", () => 1000);
    const { rerender } = renderRecording();
    await flush();
    rerender();
    await flush();
    expect(bridge.argsOf("cleanup_orphaned_recording_files")).toEqual([
      { keepPaths: [pendingTake] },
    ]);
  });

  it("starts a take only after the start-up discard and sweep have finished", async () => {
    const { bridge } = installRecordingBridge();
    let finishSweep = (_count: number) => {};
    bridge.handle(
      "cleanup_orphaned_recording_files",
      () => new Promise<number>((resolve) => (finishSweep = resolve)),
    );
    const { result } = renderRecording();
    let started: Promise<boolean> | undefined;
    act(() => {
      started = result.current.startRecording();
    });
    await flush();
    expect(bridge.argsOf("start_recording")).toEqual([]);
    finishSweep(0);
    await act(async () => {
      expect(await started).toBe(true);
    });
    const order = bridge.calls.map((call) => call.cmd);
    expect(order.indexOf("start_recording")).toBeGreaterThan(
      order.indexOf("cleanup_orphaned_recording_files"),
    );
  });

  it("queues a stopped take with its meeting and returns to idle; a failure is kept", async () => {
    const { bridge } = installRecordingBridge();
    bridge.handle("compress_recording_file_opus", () => {
      throw "opus_encode failed: code -1";
    });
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
        markers: [],
        status: "error",
        errorMessage: UPLOAD_ERROR_TEXTS.compression,
      }),
    ]);
    const pendingId = result.current.uploads[0].pendingId;
    expect(JSON.parse(localStorage.getItem(PENDING_RECORDINGS_KEY)!)).toEqual([
      expect.objectContaining({ id: pendingId, status: "failed", linkedEventId: "evt-1" }),
    ]);

    act(() => result.current.discardUpload(result.current.uploads[0].id));
    expect(result.current.uploads).toEqual([]);
    expect(bridge.argsOf("cleanup_recording_file")).toEqual([{ path: STOPPED_TAKE.filePath }]);
    expect(JSON.parse(localStorage.getItem(PENDING_RECORDINGS_KEY)!)).toEqual([]);
  });

  it.each([
    ["an empty take", { ...STOPPED_TAKE, fileSize: 0 }, UPLOAD_ERROR_TEXTS.other],
    ["a take without a file", { ...STOPPED_TAKE, filePath: "" }, UPLOAD_ERROR_TEXTS.other],
    ["the engine's refusal", "Not recording", UPLOAD_ERROR_TEXTS.other],
    ["a vanished WAV", "failed to open WAV: No such file", UPLOAD_ERROR_TEXTS.notFound],
  ])("goes to the error state after %s, queueing nothing", async (_, stop, shown) => {
    const { bridge } = installRecordingBridge();
    bridge.handle("stop_recording", () => {
      if (typeof stop === "string") throw stop;
      return stop;
    });
    const { result } = renderRecording();
    await act(() => result.current.startRecording());
    await act(async () => {
      expect(await result.current.handleStopAndUpload()).toBe(false);
    });
    expect(result.current.phase).toBe("error");
    expect(result.current.errorMessage).toBe(shown);
    expect(result.current.uploads).toEqual([]);
    expect(console.error).toHaveBeenCalledWith(
      expect.stringMatching(/^\[stop-upload\] /),
      expect.anything(),
    );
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
