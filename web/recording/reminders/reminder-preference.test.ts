import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clearCalendarReminderPrefCache, isCalendarReminderEnabled } from "./reminder-preference";

const service = vi.hoisted(() => ({
  user: { id: "u1" } as { id: string } | null,
  row: null as Record<string, unknown> | null,
  failure: null as Error | null,
  reads: 0,
}));

vi.mock("../../platform/service/client", () => ({
  getCurrentUser: async () => service.user,
  serviceClient: {
    from: () => ({
      select: () => ({
        eq: () => ({
          maybeSingle: async () => {
            service.reads += 1;
            if (service.failure) throw service.failure;
            return { data: service.row, error: null };
          },
        }),
      }),
    }),
  },
}));

beforeEach(() => {
  vi.useFakeTimers();
  Object.assign(service, { user: { id: "u1" }, row: null, failure: null, reads: 0 });
  clearCalendarReminderPrefCache();
});
afterEach(() => vi.useRealTimers());

describe("isCalendarReminderEnabled", () => {
  it.each([
    ["no user", { user: null, row: { notify_calendar_events_desktop: true } }, false],
    ["no row", { row: null }, false],
    ["the switch on", { row: { notify_calendar_events_desktop: true } }, true],
    ["the switch off", { row: { notify_calendar_events_desktop: false } }, false],
  ])("answers for %s", async (_case, state, expected) => {
    Object.assign(service, state);
    expect(await isCalendarReminderEnabled()).toBe(expected);
  });

  it("keeps the answer for 30 s and until the cache is cleared", async () => {
    service.row = { notify_calendar_events_desktop: true };
    await isCalendarReminderEnabled();
    service.row = { notify_calendar_events_desktop: false };
    vi.advanceTimersByTime(29_999);
    expect(await isCalendarReminderEnabled()).toBe(true);
    clearCalendarReminderPrefCache();
    expect(await isCalendarReminderEnabled()).toBe(false);
  });

  it("answers false for a failing read without caching it", async () => {
    service.failure = new Error("offline");
    expect(await isCalendarReminderEnabled()).toBe(false);
    Object.assign(service, { failure: null, row: { notify_calendar_events_desktop: true } });
    expect(await isCalendarReminderEnabled()).toBe(true);
  });
});
