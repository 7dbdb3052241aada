import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CalendarEvent } from "../../account/calendar-event";
import { removeFakeBridge } from "../../platform/native/testing";
import { scheduleMeetingReminders } from "../reminders/reminder-timers";
import { installRecordingBridge } from "../recording-test-bridge";
import { RecordingProvider, useRecording, type RecordingContextValue } from "../RecordingProvider";
import type { MeetingSwitch } from "./meeting-preferences";
import { MeetingPresence } from "./MeetingPresence";

const switches = vi.hoisted(() => ({}) as Record<MeetingSwitch, boolean>);

vi.mock("./meeting-preferences", () => ({
  shouldPromptOnMeetingStart: async () => switches.notify_meeting_start,
  shouldAutoRecordOnMeetingStart: async () => switches.auto_record_on_meeting_start,
  shouldCountdownOnMeetingEnd: async () => switches.auto_stop_on_meeting_end,
  shouldStopImmediatelyOnMeetingEnd: async () => switches.auto_stop_immediately_on_meeting_end,
}));

// The reminder switch is read only when a reminder fires, which these tests never let happen.
vi.mock("../reminders/reminder-preference", () => ({
  isCalendarReminderEnabled: async () => false,
}));

const DEFAULT_SWITCHES: Record<MeetingSwitch, boolean> = {
  notify_meeting_start: true,
  auto_record_on_meeting_start: false,
  auto_stop_on_meeting_end: true,
  auto_stop_immediately_on_meeting_end: false,
};

let current: { current: RecordingContextValue };
const recording = new Proxy({} as RecordingContextValue, {
  get: (_target, key: keyof RecordingContextValue) => current.current[key],
});

function setup() {
  const { bridge, windows } = installRecordingBridge();
  current = renderHook(() => useRecording(), {
    wrapper: ({ children }) => (
      <RecordingProvider>
        <MeetingPresence />
        {children}
      </RecordingProvider>
    ),
  }).result;
  return { bridge, windows };
}

type Bridge = ReturnType<typeof installRecordingBridge>["bridge"];

async function step(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

/** The labels and queries of the windows opened so far. */
function opened(bridge: Bridge): { label: string; query: URLSearchParams }[] {
  return bridge.argsOf("plugin:webview|create_webview_window").map((args) => {
    const { label, url } = (args as { options: { label: string; url: string } }).options;
    return { label, query: new URLSearchParams(url.split("?")[1]) };
  });
}

const starts = (bridge: Bridge) => bridge.argsOf("start_recording").length;

async function meetingStarts(bridge: Bridge) {
  act(() => bridge.emit("velka:meeting:started", { app: "zoom", source: "mic" }));
  await step();
}

async function meetingEnds(bridge: Bridge, payload: unknown = {}) {
  act(() => bridge.emit("velka:meeting:ended", payload));
  await step();
}

function armReminderStartingIn(ms: number) {
  const event = {
    id: "cal-1",
    title: "Planning",
    start_time: new Date(Date.now() + ms).toISOString(),
    all_day: false,
  } as CalendarEvent;
  scheduleMeetingReminders([event], () => false);
}

beforeEach(() => {
  vi.useFakeTimers({ now: new Date("2026-03-02T09:00:00Z") });
  Object.assign(switches, DEFAULT_SWITCHES);
  vi.spyOn(console, "debug").mockImplementation(() => undefined);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

afterEach(() => {
  scheduleMeetingReminders([], () => false);
  vi.useRealTimers();
  removeFakeBridge();
});

describe("MeetingPresence on a meeting start", () => {
  it.each([
    ["a running take", "nothing", { phase: "recording" }, {}],
    ["a paused take", "nothing", { phase: "paused" }, {}],
    ["auto-record on", "start", {}, { auto_record_on_meeting_start: true }],
    [
      "auto-record on and a reminder imminent",
      "start",
      { reminder: true },
      { auto_record_on_meeting_start: true },
    ],
    ["a reminder imminent", "nothing", { reminder: true }, {}],
    ["the prompt switch off", "nothing", {}, { notify_meeting_start: false }],
    ["the prompt switch on", "toast", {}, {}],
  ] as const)("with %s: %s", async (_case, outcome, state, changed) => {
    Object.assign(switches, changed);
    const { bridge } = setup();
    await step();
    if ("phase" in state) {
      await act(() => recording.startRecording());
      if (state.phase === "paused") await act(() => recording.pauseRecording());
    }
    if ("reminder" in state) armReminderStartingIn(30_000);
    const startsBefore = starts(bridge);
    await meetingStarts(bridge);
    const windows = opened(bridge).map((window) => window.label);
    expect(starts(bridge) - startsBefore).toBe(outcome === "start" ? 1 : 0);
    expect(windows.includes("info-toast")).toBe(outcome === "start");
    expect(windows.some((label) => label.startsWith("meeting-toast-detected-"))).toBe(
      outcome === "toast",
    );
  });

  it("names the detected-meeting toast after the second and gives it the start time", async () => {
    const { bridge } = setup();
    await meetingStarts(bridge);
    const [toast] = opened(bridge);
    expect(toast.label).toBe(`meeting-toast-detected-${Math.floor(Date.now() / 1000)}`);
    expect(toast.query.get("title")).toBe("Meeting detected");
    expect(toast.query.get("start")).toBe("2026-03-02T09:00:00.000Z");
    expect(toast.query.has("join")).toBe(false);
  });

  it("says which meeting auto-recording started in its information toast", async () => {
    switches.auto_record_on_meeting_start = true;
    const { bridge } = setup();
    await meetingStarts(bridge);
    const info = opened(bridge).find((window) => window.label === "info-toast");
    expect(info?.query.get("title")).toBe("Recording started");
    expect(info?.query.get("body")).toBe("Meeting detected");
    expect(recording.selectedEvent).toBeNull();
    expect(localStorage.getItem("velka_desktop_meeting_manual_start_count")).toBeNull();
  });

  it("ignores a second start 10 s after a toast and handles one 15 s after it", async () => {
    const { bridge } = setup();
    await meetingStarts(bridge);
    await step(10_000);
    await meetingStarts(bridge);
    expect(opened(bridge)).toHaveLength(1);
    await step(5_000);
    await meetingStarts(bridge);
    expect(opened(bridge)).toHaveLength(2);
  });

  it.each([
    ["the prompt switch", () => void (switches.notify_meeting_start = false)],
    ["an imminent reminder", () => armReminderStartingIn(30_000)],
  ])("does not start the 15 s window for a start suppressed by %s", async (_case, suppress) => {
    const { bridge } = setup();
    suppress();
    await meetingStarts(bridge);
    Object.assign(switches, DEFAULT_SWITCHES);
    scheduleMeetingReminders([], () => false);
    await step(1_000);
    await meetingStarts(bridge);
    expect(opened(bridge).map((window) => window.label)).toEqual([
      `meeting-toast-detected-${Math.floor(Date.now() / 1000)}`,
    ]);
  });

  it("shows no toast for a failing automatic start and throttles the next start", async () => {
    switches.auto_record_on_meeting_start = true;
    const { bridge } = setup();
    bridge.handle("start_recording", () => {
      throw "Microphone busy";
    });
    await meetingStarts(bridge);
    expect(recording.phase).toBe("error");
    expect(opened(bridge).map((window) => window.label)).not.toContain("info-toast");
    bridge.handle("start_recording", () => null);
    await step(14_000);
    await meetingStarts(bridge);
    expect(starts(bridge)).toBe(1);
  });
});

describe("MeetingPresence on a meeting end", () => {
  async function recordingTake(bridge: Bridge) {
    await act(() => recording.startRecording());
    await step();
    expect(starts(bridge)).toBe(1);
  }

  it.each([
    ["immediate on", "stop", { auto_stop_immediately_on_meeting_end: true }],
    ["only the countdown on", "countdown", {}],
    [
      "both off",
      "nothing",
      { auto_stop_on_meeting_end: false, auto_stop_immediately_on_meeting_end: false },
    ],
  ] as const)("with %s: %s", async (_case, outcome, changed) => {
    Object.assign(switches, changed);
    const { bridge } = setup();
    await recordingTake(bridge);
    await meetingEnds(bridge, { reason: "mic-released" });
    expect(recording.phase).toBe(outcome === "stop" ? "idle" : "recording");
    expect(recording.pendingAutoStop?.reason ?? null).toBe(
      outcome === "countdown" ? "mic-released" : null,
    );
    const info = opened(bridge).find((window) => window.label === "info-toast");
    expect(info?.query.get("body") ?? null).toBe(outcome === "stop" ? "Microphone released" : null);
  });

  it("counts an end without a reason as the meeting's end", async () => {
    const { bridge } = setup();
    await recordingTake(bridge);
    await meetingEnds(bridge, null);
    expect(recording.pendingAutoStop?.reason).toBe("meeting-ended");
  });

  it("ignores an end while idle", async () => {
    switches.auto_stop_immediately_on_meeting_end = true;
    const { bridge } = setup();
    await meetingEnds(bridge);
    expect(bridge.argsOf("stop_recording")).toHaveLength(0);
    expect(opened(bridge)).toHaveLength(0);
  });

  it("leaves a running silence countdown with the countdown switch", async () => {
    const { bridge } = setup();
    await recordingTake(bridge);
    act(() => recording.requestAutoStop("silence"));
    const countdown = recording.pendingAutoStop;
    await step(2_000);
    await meetingEnds(bridge);
    expect(recording.pendingAutoStop).toEqual(countdown);
  });

  it("cancels a running silence countdown and stops at once with the immediate switch", async () => {
    switches.auto_stop_immediately_on_meeting_end = true;
    const { bridge } = setup();
    await recordingTake(bridge);
    act(() => recording.requestAutoStop("silence"));
    await step(2_000);
    await meetingEnds(bridge);
    expect(recording.pendingAutoStop).toBeNull();
    expect(recording.phase).toBe("idle");
    expect(bridge.argsOf("stop_recording")).toHaveLength(1);
    const info = opened(bridge).find((window) => window.label === "info-toast");
    expect(info?.query.get("body")).toBe("Meeting ended");
  });
});
