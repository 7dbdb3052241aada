import { act, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { MemoryRouter, useLocation } from "react-router";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CalendarEvent } from "../account/calendar-event";
import { removeFakeBridge } from "../platform/native/testing";
import { MANUAL_START_COUNT_KEY } from "./meetings/auto-start-nudge-store";
import { installRecordingBridge } from "./recording-test-bridge";
import { RecordingProvider, useRecording } from "./RecordingProvider";
import { TrayEventListener } from "./TrayEventListener";

const PLANNING = { id: "cal-1", title: "Planning" } as CalendarEvent;
const calendar = vi.hoisted(() => ({ lookups: [] as string[], fail: false }));
vi.mock("../account/integrations/calendar-service", () => ({
  calendarService: {
    getEventById: async (id: string) => {
      calendar.lookups.push(id);
      if (calendar.fail) throw new Error("offline");
      return id === "cal-1" ? { id: "cal-1", title: "Planning" } : null;
    },
  },
}));

type Bridge = ReturnType<typeof installRecordingBridge>["bridge"];

function setup() {
  const { bridge } = installRecordingBridge();
  const wrapper = ({ children }: { children: ReactNode }) => (
    <MemoryRouter initialEntries={["/"]}>
      <RecordingProvider>
        <TrayEventListener />
        {children}
      </RecordingProvider>
    </MemoryRouter>
  );
  const { result } = renderHook(() => ({ recording: useRecording(), location: useLocation() }), {
    wrapper,
  });
  return { bridge, view: result };
}

async function step(ms = 0) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

async function send(bridge: Bridge, event: string, payload: unknown = null) {
  act(() => bridge.emit(event, payload));
  await step();
}

const starts = (bridge: Bridge) => bridge.argsOf("start_recording").length;
const manualStarts = () => localStorage.getItem(MANUAL_START_COUNT_KEY);

beforeEach(() => {
  vi.useFakeTimers();
  Object.assign(calendar, { lookups: [], fail: false });
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

describe("TrayEventListener while idle", () => {
  it.each([
    ["the tray's quick note", null, null, null],
    ["a reminder toast", { eventId: "cal-1", fromMeetingPopup: true }, PLANNING, "1"],
    [
      "a detected-meeting toast",
      { eventId: "detected-1700000000", fromMeetingPopup: true },
      null,
      "1",
    ],
    ["a toast whose lookup fails", { eventId: "cal-1", fromMeetingPopup: true }, null, "1"],
  ] as const)("starts a take for %s", async (name, payload, linked, counted) => {
    calendar.fail = name === "a toast whose lookup fails";
    const { bridge, view } = setup();
    await send(bridge, "velka:tray:quick-note", payload);
    expect(starts(bridge)).toBe(1);
    expect(view.current.recording.phase).toBe("recording");
    expect(view.current.recording.selectedEvent).toEqual(linked);
    expect(manualStarts()).toBe(counted);
  });

  it("does not count a failed start from a toast", async () => {
    const { bridge } = setup();
    bridge.handle("start_recording", () => {
      throw "Microphone busy";
    });
    await send(bridge, "velka:tray:quick-note", { eventId: "cal-1", fromMeetingPopup: true });
    expect(manualStarts()).toBeNull();
  });

  it("starts once for two quick notes 300 ms apart, and again 500 ms after a failed attempt", async () => {
    const { bridge } = setup();
    bridge.handle("start_recording", () => {
      throw "Microphone busy";
    });
    await send(bridge, "velka:tray:quick-note");
    await step(300);
    await send(bridge, "velka:tray:quick-note");
    expect(starts(bridge)).toBe(1);
    await step(200);
    await send(bridge, "velka:tray:quick-note");
    expect(starts(bridge)).toBe(2);
  });

  it("does nothing on stop-note", async () => {
    const { bridge } = setup();
    await send(bridge, "velka:tray:stop-note");
    expect(bridge.argsOf("stop_recording")).toHaveLength(0);
  });
});

describe("TrayEventListener during a take", () => {
  it.each([
    ["a meeting toast of a calendar event", "cal-1", PLANNING],
    ["a toast whose id matches no event", "detected-1", null],
  ])("opens the overlay for %s without starting", async (_case, eventId, linked) => {
    const { bridge, view } = setup();
    await act(() => view.current.recording.startRecording());
    await step(600);
    await send(bridge, "velka:tray:quick-note", { eventId, fromMeetingPopup: true });
    expect(starts(bridge)).toBe(1);
    expect(view.current.recording.overlayVisible).toBe(true);
    expect(view.current.recording.selectedEvent).toEqual(linked);
    expect(manualStarts()).toBeNull();
  });

  it("stops and uploads on stop-note", async () => {
    const { bridge, view } = setup();
    await act(() => view.current.recording.startRecording());
    await send(bridge, "velka:tray:stop-note");
    expect(bridge.argsOf("stop_recording")).toHaveLength(1);
    expect(view.current.recording.phase).toBe("idle");
  });
});

describe("TrayEventListener's settings", () => {
  it("opens the settings page", async () => {
    const { bridge, view } = setup();
    await send(bridge, "velka:tray:settings");
    expect(view.current.location.pathname).toBe("/settings");
  });
});
