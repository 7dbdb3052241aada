import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { removeFakeBridge } from "../platform/native/testing";
import { tagContext } from "./markers";
import { installRecordingBridge } from "./recording-test-bridge";
import { RecordingProvider, useRecording } from "./RecordingProvider";

let previews: number;
const revoked: string[] = [];

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "error").mockImplementation(() => undefined);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  previews = 0;
  revoked.length = 0;
  URL.createObjectURL = () => `blob:preview-${++previews}`;
  URL.revokeObjectURL = (url: string) => void revoked.push(url);
});

afterEach(async () => {
  // A take still running is kept at unmount, through the bridge.
  cleanup();
  await vi.advanceTimersByTimeAsync(0);
  vi.useRealTimers();
  vi.restoreAllMocks();
  removeFakeBridge();
});

async function recordingTake() {
  const { bridge } = installRecordingBridge();
  const fetchSpy = vi.spyOn(globalThis, "fetch");
  const hook = renderHook(() => useRecording(), { wrapper: RecordingProvider });
  await act(() => hook.result.current.startRecording());
  return { ...hook, bridge, fetchSpy };
}

const image = () => new Blob(["png"], { type: "image/png" });

describe("markers of a take", () => {
  it("stamps a highlight at 1:05 with 65 and labels it at once, asking no summary", async () => {
    const { result, fetchSpy } = await recordingTake();
    await act(() => vi.advanceTimersByTimeAsync(65_000));
    act(() => result.current.addTag());
    expect(result.current.localMarkers).toEqual([
      expect.objectContaining({
        type: "tag",
        timestampSec: 65,
        label: "Highlight",
        summary: "Highlight",
        summaryState: "done",
        context: null,
        imageBlob: null,
        color: null,
      }),
    ]);
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(fetchSpy).not.toHaveBeenCalled();
  });

  it("stamps a marker made while paused with the paused second", async () => {
    const { result } = await recordingTake();
    await act(() => vi.advanceTimersByTimeAsync(30_400));
    await act(() => result.current.pauseRecording());
    await act(() => vi.advanceTimersByTimeAsync(20_000));
    act(() => result.current.addTag());
    act(() => result.current.addImageMarker(image()));
    expect(result.current.localMarkers.map((marker) => marker.timestampSec)).toEqual([30, 30]);
  });

  it("hands the markers at stop to the upload item and releases every preview", async () => {
    const { result } = await recordingTake();
    act(() => result.current.addImageMarker(image()));
    act(() => result.current.addImageMarker(image()));
    act(() => result.current.addTag());
    const [removed, kept] = result.current.localMarkers;
    expect(kept).toMatchObject({ type: "image", imagePreviewUrl: "blob:preview-2" });
    act(() => result.current.removeMarker(removed.id));
    expect(revoked).toEqual(["blob:preview-1"]);

    await act(() => result.current.handleStopAndUpload());
    expect(revoked).toEqual(["blob:preview-1", "blob:preview-2"]);
    expect(result.current.localMarkers).toEqual([]);
    expect(result.current.uploads[0].markers.map((marker) => marker.type)).toEqual([
      "image",
      "tag",
    ]);
    expect(result.current.uploads[0].markers[0].imageBlob).toBeInstanceOf(Blob);
  });

  it("releases the previews when the take is discarded", async () => {
    const { result } = await recordingTake();
    act(() => result.current.addImageMarker(image()));
    await act(() => result.current.discardRecording());
    expect(revoked).toEqual(["blob:preview-1"]);
    expect(result.current.localMarkers).toEqual([]);
  });
});

describe("tagContext", () => {
  it.each([
    [[], "", ""],
    [[{ text: " a " }], "  ", "a"],
    [[], " said so ", "said so"],
    [["1", "2", "3", "4", "5", "6"].map((text) => ({ text })), "next", "2 3 4 5 6 next"],
  ])("of %j and %j is %j", (finals, partial, context) => {
    expect(tagContext({ finals, partial })).toBe(context);
  });
});
