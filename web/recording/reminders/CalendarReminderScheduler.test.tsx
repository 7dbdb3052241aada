import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CalendarEvent } from "../../account/calendar-event";
import { announceCalendarsResynced } from "../../notes/list/notes-feed-store";
import { removeFakeBridge } from "../../platform/native/testing";
import { installRecordingBridge } from "../recording-test-bridge";
import { RecordingProvider } from "../RecordingProvider";
import { CalendarReminderScheduler, REMINDER_POLL_MS } from "./CalendarReminderScheduler";
import { NOTIFIED_STORE_KEY } from "./notified-store";
import { scheduleMeetingReminders } from "./reminder-timers";

const calendar = vi.hoisted(() => ({
  events: [] as CalendarEvent[],
  fail: false,
  calls: [] as number[][],
}));
vi.mock("../../account/integrations/calendar-service", () => ({
  calendarService: {
    getUpcomingEvents: async (ahead: number, back: number) => {
      calendar.calls.push([ahead, back]);
      if (calendar.fail) throw new Error("offline");
      return calendar.events;
    },
  },
}));
vi.mock("./reminder-preference", () => ({ isCalendarReminderEnabled: async () => true }));

const NOW = Date.parse("2026-03-02T09:00:00Z");

function meetingIn(seconds: number, title = "Standup"): CalendarEvent {
  return {
    id: "e1",
    title,
    start_time: new Date(Date.now() + seconds * 1000).toISOString(),
    all_day: false,
    conference_url: null,
  } as CalendarEvent;
}

function mount() {
  const { bridge } = installRecordingBridge();
  const view = render(
    <RecordingProvider>
      <CalendarReminderScheduler />
    </RecordingProvider>,
  );
  const toastTitles = () =>
    bridge.argsOf("plugin:webview|create_webview_window").map((args) => {
      const { url } = (args as { options: { url: string } }).options;
      return new URLSearchParams(url.split("?")[1]).get("title");
    });
  return { view, toastTitles };
}

async function after(ms: number) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
  Object.assign(calendar, { events: [], fail: false, calls: [] });
});

afterEach(() => {
  scheduleMeetingReminders([], () => false);
  vi.useRealTimers();
  removeFakeBridge();
});

describe("CalendarReminderScheduler", () => {
  it("polls at once for a day ahead and an hour back, then every 45 s", async () => {
    mount();
    await after(0);
    expect(calendar.calls).toEqual([[24, 1]]);
    await after(REMINDER_POLL_MS);
    expect(calendar.calls).toHaveLength(2);
  });

  it("reminds of a meeting found by a poll after a calendar resync, titled Meeting when untitled", async () => {
    const { toastTitles } = mount();
    await after(0);
    calendar.events = [meetingIn(5, "")];
    act(() => announceCalendarsResynced());
    await after(0);
    expect(toastTitles()).toEqual(["Meeting"]);
  });

  it("polls when the window becomes visible and shrugs off a failed fetch", async () => {
    mount();
    await after(0);
    calendar.fail = true;
    act(() => document.dispatchEvent(new Event("visibilitychange")));
    await after(0);
    expect(calendar.calls).toHaveLength(2);
    calendar.fail = false;
    await after(REMINDER_POLL_MS);
    expect(calendar.calls).toHaveLength(3);
  });

  it("prunes the notified store at each poll", async () => {
    localStorage.setItem(
      NOTIFIED_STORE_KEY,
      JSON.stringify({ old: { startIso: "x", ts: NOW - 49 * 60 * 60 * 1000 } }),
    );
    mount();
    await after(0);
    expect(localStorage.getItem(NOTIFIED_STORE_KEY)).toBe("{}");
  });

  it("stops polling when unmounted", async () => {
    const { view } = mount();
    await after(0);
    view.unmount();
    act(() => announceCalendarsResynced());
    await after(REMINDER_POLL_MS * 2);
    expect(calendar.calls).toHaveLength(1);
  });
});
