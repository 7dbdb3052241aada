import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { removeFakeBridge } from "../platform/native/testing";
import { IndicatorBridge } from "./IndicatorBridge";
import { installRecordingBridge } from "./recording-test-bridge";
import { RecordingProvider, useRecording, type RecordingContextValue } from "./RecordingProvider";

let current: { current: RecordingContextValue };

/** The recording controller's latest value. */
const recording = new Proxy({} as RecordingContextValue, {
  get: (_target, key: keyof RecordingContextValue) => current.current[key],
});

function setup() {
  const { bridge, windows } = installRecordingBridge();
  current = renderHook(() => useRecording(), {
    wrapper: ({ children }) => (
      <RecordingProvider>
        <IndicatorBridge />
        {children}
      </RecordingProvider>
    ),
  }).result;
  return { bridge, windows };
}

async function step(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

function states(bridge: ReturnType<typeof installRecordingBridge>["bridge"]) {
  return bridge
    .argsOf("plugin:event|emit")
    .filter((args) => (args as { event: string }).event === "velka:indicator:state")
    .map((args) => (args as { payload: unknown }).payload);
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

describe("IndicatorBridge", () => {
  it("shows the indicator while a take runs and sends it the state at 120, 350 and 700 ms", async () => {
    const { bridge, windows } = setup();
    await step();
    await act(() => recording.startRecording());
    await step();
    expect(windows.has("recording-indicator")).toBe(true);
    const atStart = states(bridge).length;
    await step(120);
    expect(states(bridge)).toHaveLength(atStart + 1);
    await step(580);
    expect(states(bridge)).toHaveLength(atStart + 3);
    expect(states(bridge).at(-1)).toEqual({ phase: "recording", elapsed: 0, meetingTitle: null });
    act(() => recording.setSelectedEvent({ id: "e1", title: "Planning" } as never));
    await step();
    expect(states(bridge).at(-1)).toEqual({
      phase: "recording",
      elapsed: 0,
      meetingTitle: "Planning",
    });
  });

  it("pushes once a second while recording, and a change of phase or title at once", async () => {
    const { bridge } = setup();
    await act(() => recording.startRecording());
    await step(700);
    const afterStart = states(bridge).length;
    // One step per tick of the elapsed time, so that each tick renders.
    for (let ms = 700; ms < 3_000; ms += 250) await step(250);
    expect(states(bridge).slice(afterStart)).toEqual(
      [1, 2, 3].map((elapsed) => ({
        phase: "recording",
        elapsed,
        meetingTitle: null,
      })),
    );
    await act(() => recording.pauseRecording());
    await step(5_000);
    expect(states(bridge).slice(afterStart + 3)).toEqual([
      { phase: "paused", elapsed: 3, meetingTitle: null },
    ]);
  });

  it("skips the three first pushes when the indicator cannot be looked up", async () => {
    const { bridge } = setup();
    bridge.handle("plugin:window|get_all_windows", () => {
      throw "the event loop has ended";
    });
    await act(() => recording.startRecording());
    await step(900);
    expect(states(bridge)).toEqual([{ phase: "recording", elapsed: 0, meetingTitle: null }]);
  });

  it("pauses, resumes and stops from the indicator, and closes it after the take", async () => {
    const { bridge, windows } = setup();
    await act(() => recording.startRecording());
    await step(1_000);
    act(() => bridge.emit("velka:indicator:toggle-pause"));
    await step();
    expect(recording.phase).toBe("paused");
    expect(states(bridge).at(-1)).toMatchObject({ phase: "paused" });
    act(() => bridge.emit("velka:indicator:toggle-pause"));
    await step();
    expect(recording.phase).toBe("recording");
    act(() => bridge.emit("velka:indicator:stop"));
    await step();
    expect(bridge.argsOf("stop_recording")).toHaveLength(1);
    expect(recording.phase).toBe("idle");
    expect(windows.has("recording-indicator")).toBe(false);
  });

  it("brings the main window forward and opens the recording view", async () => {
    const { bridge } = setup();
    await act(() => recording.startRecording());
    act(() => recording.closeOverlay());
    act(() => bridge.emit("velka:indicator:open"));
    await step();
    expect(bridge.calls.map((call) => call.cmd)).toEqual(
      expect.arrayContaining([
        "plugin:window|show",
        "plugin:window|unminimize",
        "plugin:window|set_focus",
      ]),
    );
    expect(recording.overlayVisible).toBe(true);
  });

  it("keeps recording or stops at once from the auto-stop window", async () => {
    const { bridge, windows } = setup();
    await act(() => recording.startRecording());
    act(() => recording.requestAutoStop("silence"));
    await step();
    act(() => bridge.emit("velka:autostop:keep"));
    await step();
    expect(recording.pendingAutoStop).toBeNull();
    expect(windows.has("auto-stop-toast")).toBe(false);
    await step(15_000);
    expect(bridge.argsOf("stop_recording")).toHaveLength(0);

    act(() => recording.requestAutoStop("meeting-ended"));
    await step();
    act(() => bridge.emit("velka:autostop:stop-now"));
    await step();
    expect(bridge.argsOf("stop_recording")).toHaveLength(1);
    await step(15_000);
    expect(bridge.argsOf("stop_recording")).toHaveLength(1);
  });
});
