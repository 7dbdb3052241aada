import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  clearMeetingPreferenceCache,
  getMeetingPreference,
  shouldAutoRecordOnMeetingStart,
  shouldCountdownOnMeetingEnd,
  shouldPromptOnMeetingStart,
  shouldStopImmediatelyOnMeetingEnd,
} from "./meeting-preferences";

const service = vi.hoisted(() => ({
  user: { id: "u1" } as { id: string } | null,
  row: null as Record<string, unknown> | null,
  failure: null as Error | null,
  reads: 0,
}));

vi.mock("../../platform/service/client", () => ({
  serviceClient: {
    auth: {
      getUser: async () => {
        if (service.failure) throw service.failure;
        return { data: { user: service.user } };
      },
    },
    from: () => ({
      select: () => ({
        eq: () => ({
          maybeSingle: async () => {
            service.reads += 1;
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
  clearMeetingPreferenceCache();
});

afterEach(() => {
  vi.useRealTimers();
});

describe("meeting switches", () => {
  it.each([
    ["no row", { user: { id: "u1" }, row: null }],
    ["no user", { user: null, row: { notify_meeting_start: false } }],
    ["a value that is not a boolean", { row: { auto_record_on_meeting_start: "yes" } }],
    ["a failing read", { failure: new Error("offline") }],
  ])("answer each fallback with %s", async (_case, state) => {
    Object.assign(service, state);
    const answers = [
      await shouldPromptOnMeetingStart(),
      await shouldAutoRecordOnMeetingStart(),
      await shouldCountdownOnMeetingEnd(),
      await shouldStopImmediatelyOnMeetingEnd(),
    ];
    expect(answers).toEqual([true, false, true, false]);
  });

  it("answers the row's boolean and keeps it for 30 seconds", async () => {
    service.row = { auto_record_on_meeting_start: true };
    expect(await getMeetingPreference("auto_record_on_meeting_start", false)).toBe(true);
    service.row = { auto_record_on_meeting_start: false };
    vi.advanceTimersByTime(29_999);
    expect(await getMeetingPreference("auto_record_on_meeting_start", false)).toBe(true);
    vi.advanceTimersByTime(1);
    expect(await getMeetingPreference("auto_record_on_meeting_start", false)).toBe(false);
    expect(service.reads).toBe(2);
  });

  it("caches a fallback too, and reads afresh after the cache is cleared", async () => {
    service.failure = new Error("offline");
    expect(await shouldPromptOnMeetingStart()).toBe(true);
    Object.assign(service, { failure: null, row: { notify_meeting_start: false } });
    expect(await shouldPromptOnMeetingStart()).toBe(true);
    clearMeetingPreferenceCache();
    expect(await shouldPromptOnMeetingStart()).toBe(false);
  });
});
