import { act, fireEvent, render, renderHook, screen, within } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { i18nInit } from "../../platform/i18n";
import { installFakeBridge, removeFakeBridge } from "../../platform/native/testing";
import type { RecordingContextValue } from "../RecordingProvider";
import type { UploadItem } from "../upload-item";
import { RecordingPill } from "./RecordingPill";
import { useEnterTransition } from "./use-enter-transition";

const state = vi.hoisted(() => ({ value: {} as Partial<RecordingContextValue> }));

vi.mock("../RecordingProvider", async (original) => ({
  ...(await original<typeof import("../RecordingProvider")>()),
  useRecording: () => state.value,
}));

const NOW = 1_700_000_000_000;

function take(fields: Partial<RecordingContextValue> = {}): Partial<RecordingContextValue> {
  return {
    phase: "recording",
    elapsed: 65,
    overlayVisible: false,
    pendingAutoStop: null,
    uploads: [],
    openOverlay: vi.fn(),
    pauseRecording: vi.fn(async () => undefined),
    resumeRecording: vi.fn(async () => undefined),
    handleStopAndUpload: vi.fn(async () => true),
    cancelAutoStop: vi.fn(),
    retryUpload: vi.fn(async () => undefined),
    saveUploadForLater: vi.fn(),
    discardUpload: vi.fn(),
    ...fields,
  };
}

function upload(fields: Partial<UploadItem>): UploadItem {
  return {
    id: "u1",
    filePath: "/r/take.ogg",
    durationSec: 62.6,
    fileSize: 1000,
    sampleRate: 48_000,
    recordingStartedAt: NOW,
    userId: "user",
    status: "uploading",
    progressLabel: "Uploading…",
    progressFraction: 0,
    markers: [],
    markersSaved: false,
    ...fields,
  };
}

function show(fields: Partial<RecordingContextValue>) {
  state.value = take(fields);
  return render(<RecordingPill />);
}

/** The bar's width in per cent. */
const bar = () => parseFloat((screen.getByTestId("auto-stop-bar") as HTMLElement).style.width);

beforeAll(() => {
  i18nInit();
});

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
});

afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

describe("RecordingPill", () => {
  it("hides the pill while the overlay shows, and keeps the upload cards", () => {
    const uploads = [upload({})];
    const { rerender } = show({ uploads });
    expect(screen.getByTestId("recording-pill")).toHaveTextContent("Recording01:05");
    state.value = take({ uploads, overlayVisible: true });
    rerender(<RecordingPill />);
    expect(screen.queryByTestId("recording-pill")).toBeNull();
    expect(screen.getAllByTestId("upload-card")).toHaveLength(1);
  });

  it("renders nothing without a take, a countdown or an upload", () => {
    const { container } = show({ phase: "idle" });
    expect(container).toBeEmptyDOMElement();
  });

  it("pauses, resumes and stops from its controls without opening the overlay", () => {
    show({});
    const value = state.value;
    fireEvent.click(screen.getByRole("button", { name: "Pause" }));
    fireEvent.click(screen.getByRole("button", { name: "Stop" }));
    expect(value.pauseRecording).toHaveBeenCalledOnce();
    expect(value.handleStopAndUpload).toHaveBeenCalledOnce();
    expect(value.openOverlay).not.toHaveBeenCalled();
    fireEvent.click(screen.getByTestId("recording-pill"));
    expect(value.openOverlay).toHaveBeenCalledOnce();
  });

  it("reads Paused and resumes while paused", () => {
    show({ phase: "paused" });
    expect(screen.getByTestId("recording-pill")).toHaveTextContent("Paused01:05");
    fireEvent.click(screen.getByRole("button", { name: "Resume" }));
    expect(state.value.resumeRecording).toHaveBeenCalledOnce();
    expect(state.value.openOverlay).not.toHaveBeenCalled();
  });
});

describe("AutoStopCard", () => {
  it("counts 10 s down with a bar that empties with the clock", async () => {
    show({ pendingAutoStop: { reason: "silence", fireAt: NOW + 10_000 } });
    const card = screen.getByRole("alert");
    expect(card).toHaveTextContent("No audio detected");
    expect(card).toHaveTextContent("Stopping recording in 10s");
    expect(bar()).toBe(100);
    await act(() => vi.advanceTimersByTimeAsync(2_500));
    expect(card).toHaveTextContent("Stopping recording in 8s");
    expect(bar()).toBeCloseTo(75, 0);
    await act(() => vi.advanceTimersByTimeAsync(7_600));
    expect(card).toHaveTextContent("Stopping recording in 0s");
    expect(bar()).toBe(0);
  });

  it("shows 0 s and, from its first frame, an empty bar for a past fireAt", async () => {
    show({ pendingAutoStop: { reason: "mic-released", fireAt: NOW - 3_000 } });
    expect(screen.getByRole("alert")).toHaveTextContent("Microphone released");
    expect(screen.getByRole("alert")).toHaveTextContent("Stopping recording in 0s");
    await act(() => vi.advanceTimersByTimeAsync(20));
    expect(bar()).toBe(0);
  });

  it("keeps recording or stops now", () => {
    show({ pendingAutoStop: { reason: "meeting-ended", fireAt: NOW + 10_000 } });
    const value = state.value;
    expect(screen.getByRole("alert")).toHaveTextContent("Meeting ended");
    fireEvent.click(screen.getByRole("button", { name: "Dismiss auto-stop" }));
    fireEvent.click(screen.getByRole("button", { name: "Keep recording" }));
    expect(value.cancelAutoStop).toHaveBeenCalledTimes(2);
    expect(value.handleStopAndUpload).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Stop now" }));
    expect(value.cancelAutoStop).toHaveBeenCalledTimes(3);
    expect(value.handleStopAndUpload).toHaveBeenCalledOnce();
  });

  it("shows no card inside the desktop host, where the countdown has its own window", () => {
    installFakeBridge({ label: "main" });
    show({ pendingAutoStop: { reason: "silence", fireAt: NOW + 10_000 } });
    expect(screen.queryByRole("alert")).toBeNull();
    expect(screen.getByTestId("recording-pill")).toBeInTheDocument();
  });
});

describe("UploadCard", () => {
  it.each([
    [0, null],
    [0.456, "46%"],
    [1, "100%"],
  ])("with progress %d shows the fill %s", (progressFraction, width) => {
    show({ phase: "idle", uploads: [upload({ progressFraction })] });
    const fill = screen.queryByTestId("upload-fill");
    expect(fill?.style.width ?? null).toBe(width);
    expect(screen.getByTestId("upload-card")).toHaveTextContent("Uploading…01:03");
  });

  it("reads Processing… without a progress label", () => {
    show({ phase: "idle", uploads: [upload({ progressLabel: "" })] });
    expect(screen.getByTestId("upload-card")).toHaveTextContent("Processing…");
  });

  it.each([
    [undefined, "Tap retry to try again"],
    ["Couldn't upload — please retry.", "Couldn't upload — please retry."],
  ])(
    "a failed upload with the error %j reads %j and offers its three actions",
    (errorMessage, line) => {
      show({ phase: "idle", uploads: [upload({ id: "bad", status: "error", errorMessage })] });
      const card = screen.getByTestId("upload-card");
      expect(card).toHaveTextContent(`Upload failed${line}`);
      const value = state.value;
      for (const name of ["Retry", "Save for later", "Discard"]) {
        fireEvent.click(within(card).getByRole("button", { name }));
      }
      expect(value.retryUpload).toHaveBeenCalledWith("bad");
      expect(value.saveUploadForLater).toHaveBeenCalledWith("bad");
      expect(value.discardUpload).toHaveBeenCalledWith("bad");
    },
  );

  it("stacks two uploads after the pill in queue order, the older nearest the bottom", () => {
    show({
      uploads: [
        upload({ id: "old", progressLabel: "Older" }),
        upload({ id: "new", progressLabel: "Newer" }),
      ],
    });
    const stack = screen.getByTestId("recording-pill-stack");
    expect([...stack.children].map((child) => child.textContent?.slice(0, 5))).toEqual([
      "Recor",
      "Older",
      "Newer",
    ]);
  });
});

describe("useEnterTransition", () => {
  it("turns true two animation frames after mounting, and asks for no frame after unmounting", async () => {
    const frames = vi.spyOn(window, "requestAnimationFrame");
    const { result, unmount } = renderHook(() => useEnterTransition());
    expect(result.current).toBe(false);
    await act(() => vi.advanceTimersToNextFrame());
    expect(result.current).toBe(false);
    await act(() => vi.advanceTimersToNextFrame());
    expect(result.current).toBe(true);
    expect(frames).toHaveBeenCalledTimes(2);

    const second = renderHook(() => useEnterTransition());
    second.unmount();
    await act(() => vi.advanceTimersByTimeAsync(100));
    expect(frames).toHaveBeenCalledTimes(3);
    unmount();
  });
});
