import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  AUTO_START_NUDGE_CHANGED_EVENT,
  countManualMeetingStart,
  MANUAL_START_COUNT_KEY,
  markAutoStartNudgeHandled,
  NUDGE_HANDLED_KEY,
  shouldOfferAutoStartNudge,
} from "./auto-start-nudge-store";

const changes = vi.fn();

beforeEach(() => window.addEventListener(AUTO_START_NUDGE_CHANGED_EVENT, changes));
afterEach(() => {
  window.removeEventListener(AUTO_START_NUDGE_CHANGED_EVENT, changes);
  changes.mockReset();
});

describe("auto-start nudge store", () => {
  it("offers the nudge from the second counted start and announces each change", () => {
    expect(countManualMeetingStart()).toBe(1);
    expect(shouldOfferAutoStartNudge()).toBe(false);
    expect(countManualMeetingStart()).toBe(2);
    expect(shouldOfferAutoStartNudge()).toBe(true);
    expect(localStorage.getItem(MANUAL_START_COUNT_KEY)).toBe("2");
    expect(changes).toHaveBeenCalledTimes(2);
  });

  it.each(["abc", "-4", "2.5", "3 starts"])("reads the stored count %j as 0", (text) => {
    localStorage.setItem(MANUAL_START_COUNT_KEY, text);
    expect(countManualMeetingStart()).toBe(1);
  });

  it("stops counting and offering once handled", () => {
    localStorage.setItem(MANUAL_START_COUNT_KEY, "5");
    markAutoStartNudgeHandled();
    expect(localStorage.getItem(NUDGE_HANDLED_KEY)).toBe("1");
    expect(countManualMeetingStart()).toBe(5);
    expect(localStorage.getItem(MANUAL_START_COUNT_KEY)).toBe("5");
    expect(shouldOfferAutoStartNudge()).toBe(false);
    expect(changes).toHaveBeenCalledTimes(1);
  });

  it("ignores storage that refuses writes", () => {
    const setItem = vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("quota");
    });
    expect(countManualMeetingStart()).toBe(1);
    expect(() => markAutoStartNudgeHandled()).not.toThrow();
    expect(shouldOfferAutoStartNudge()).toBe(false);
    setItem.mockRestore();
  });
});
