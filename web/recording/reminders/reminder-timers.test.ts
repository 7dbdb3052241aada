import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CalendarEvent } from "../../account/calendar-event";
import { removeFakeBridge } from "../../platform/native/testing";
import { installRecordingBridge } from "../recording-test-bridge";
import { markNotified, wasNotified } from "./notified-store";
import { isCalendarPopupImminent, scheduleMeetingReminders } from "./reminder-timers";

const reminderSwitch = vi.hoisted(() => ({ on: true }));
vi.mock("./reminder-preference", () => ({
  isCalendarReminderEnabled: async () => reminderSwitch.on,
}));

const NOW = Date.parse("2026-03-02T09:00:00Z");
let recording = false;
const isRecording = () => recording;
let bridge: ReturnType<typeof installRecordingBridge>["bridge"];
let windows: Set<string>;

function meeting(id: string, secondsAhead: number, extra: Partial<CalendarEvent> = {}) {
  return {
    id,
    title: `Meeting ${id}`,
    start_time: new Date(NOW + secondsAhead * 1000).toISOString(),
    all_day: false,
    conference_url: null,
    ...extra,
  } as CalendarEvent;
}

const toasts = () =>
  bridge
    .argsOf("plugin:webview|create_webview_window")
    .map((args) => (args as { options: { label: string } }).options.label);

async function after(ms: number) {
  await vi.advanceTimersByTimeAsync(ms);
}

beforeEach(() => {
  vi.useFakeTimers({ now: NOW });
  ({ bridge, windows } = installRecordingBridge());
  reminderSwitch.on = true;
  recording = false;
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

afterEach(() => {
  scheduleMeetingReminders([], isRecording);
  vi.useRealTimers();
  removeFakeBridge();
});

describe("scheduleMeetingReminders", () => {
  it("arms a meeting 80 s ahead for 70 s and opens its toast 10 s before the start", async () => {
    const event = meeting("e1", 80, { conference_url: "https://meet.example/abc" });
    scheduleMeetingReminders([event], isRecording);
    await after(69_999);
    expect(toasts()).toEqual([]);
    await after(1);
    expect(toasts()).toEqual(["meeting-toast-e1"]);
    expect(wasNotified("e1", event.start_time)).toBe(true);
    const { url } = (
      bridge.argsOf("plugin:webview|create_webview_window")[0] as {
        options: { url: string };
      }
    ).options;
    expect(new URLSearchParams(url.split("?")[1]).get("join")).toBe("https://meet.example/abc");
  });

  it.each([
    ["3 s before its start", 3, true],
    ["4 s after its start", -4, true],
    ["6 s after its start", -6, false],
    ["91 s before its start", 91, false],
  ])(
    "a meeting first seen %s (%s s ahead) is reminded at once: %s",
    async (_case, secondsAhead, reminded) => {
      scheduleMeetingReminders([meeting("e1", secondsAhead)], isRecording);
      await after(0);
      expect(toasts()).toEqual(reminded ? ["meeting-toast-e1"] : []);
      await after(120_000);
      expect(toasts()).toHaveLength(reminded ? 1 : 0);
    },
  );

  it("never reminds of an all-day meeting", async () => {
    scheduleMeetingReminders([meeting("e1", 30, { all_day: true })], isRecording);
    expect(isCalendarPopupImminent()).toBe(false);
    await after(60_000);
    expect(toasts()).toEqual([]);
  });

  it("re-arms a moved meeting and reminds again of one moved after its reminder", async () => {
    scheduleMeetingReminders([meeting("e1", 60)], isRecording);
    scheduleMeetingReminders([meeting("e1", 80)], isRecording);
    await after(50_000);
    expect(toasts()).toEqual([]);
    await after(20_000);
    expect(toasts()).toEqual(["meeting-toast-e1"]);
    windows.delete("meeting-toast-e1");
    const moved = meeting("e1", 70 + 80);
    scheduleMeetingReminders([moved], isRecording);
    await after(70_000);
    expect(toasts()).toEqual(["meeting-toast-e1", "meeting-toast-e1"]);
  });

  it("keeps one timer for an unchanged meeting seen twice", async () => {
    scheduleMeetingReminders([meeting("e1", 80)], isRecording);
    await after(45_000);
    scheduleMeetingReminders([meeting("e1", 80)], isRecording);
    await after(25_000);
    expect(toasts()).toEqual(["meeting-toast-e1"]);
  });

  it("drops the timer of a meeting that left the list", async () => {
    scheduleMeetingReminders([meeting("e1", 60), meeting("e2", 60)], isRecording);
    scheduleMeetingReminders([meeting("e2", 60)], isRecording);
    await after(60_000);
    expect(toasts()).toEqual(["meeting-toast-e2"]);
  });

  it("marks without a toast when the switch is off, imminent from 60 s to 10 s before", async () => {
    reminderSwitch.on = false;
    const event = meeting("e1", 80);
    scheduleMeetingReminders([event], isRecording);
    expect(isCalendarPopupImminent()).toBe(false);
    await after(20_001);
    expect(isCalendarPopupImminent()).toBe(true);
    await after(49_998);
    expect(isCalendarPopupImminent()).toBe(true);
    await after(1);
    expect(isCalendarPopupImminent()).toBe(false);
    expect(toasts()).toEqual([]);
    expect(wasNotified("e1", event.start_time)).toBe(true);
  });

  it("opens no toast while recording; a poll up to 5 s after the start still opens it", async () => {
    recording = true;
    const event = meeting("e1", 20);
    scheduleMeetingReminders([event], isRecording);
    await after(10_000);
    expect(toasts()).toEqual([]);
    expect(wasNotified("e1", event.start_time)).toBe(false);
    recording = false;
    await after(14_000);
    scheduleMeetingReminders([event], isRecording);
    await after(0);
    expect(toasts()).toEqual(["meeting-toast-e1"]);
  });

  it("skips a meeting already reminded for its start", async () => {
    const event = meeting("e1", 30);
    markNotified("e1", event.start_time);
    scheduleMeetingReminders([event], isRecording);
    expect(isCalendarPopupImminent()).toBe(false);
    await after(30_000);
    expect(toasts()).toEqual([]);
  });

  it("raises the open toast for a second request of the same meeting", async () => {
    scheduleMeetingReminders([meeting("e1", 5)], isRecording);
    await after(0);
    localStorage.clear();
    scheduleMeetingReminders([meeting("e1", 4)], isRecording);
    await after(0);
    expect(toasts()).toEqual(["meeting-toast-e1"]);
    expect(bridge.argsOf("plugin:window|set_focus")).toHaveLength(1);
  });
});
