import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  markNotified,
  NOTIFIED_MAX_AGE_MS,
  NOTIFIED_STORE_KEY,
  pruneNotified,
  wasNotified,
} from "./notified-store";

const START = "2026-03-02T10:00:00Z";
const stored = () => JSON.parse(localStorage.getItem(NOTIFIED_STORE_KEY) ?? "null") as unknown;

beforeEach(() => vi.useFakeTimers({ now: new Date("2026-03-02T09:00:00Z") }));
afterEach(() => vi.useRealTimers());

describe("the notified store", () => {
  it("counts a meeting reminded only for the start it was marked with", () => {
    markNotified("e1", START);
    expect(wasNotified("e1", START)).toBe(true);
    expect(wasNotified("e1", "2026-03-02T10:30:00Z")).toBe(false);
    expect(wasNotified("e2", START)).toBe(false);
  });

  it("removes the older key when it loads", () => {
    localStorage.setItem("velka_desktop_calendar_notified_v1", JSON.stringify({ e1: 1 }));
    expect(wasNotified("e1", START)).toBe(false);
    expect(localStorage.getItem("velka_desktop_calendar_notified_v1")).toBeNull();
  });

  it.each([
    ["text that is not JSON", "{"],
    ["null", "null"],
    ["an array", '[{"startIso":"x","ts":1}]'],
  ])("loads %s as an empty store", (_case, text) => {
    localStorage.setItem(NOTIFIED_STORE_KEY, text);
    markNotified("e1", START);
    expect(Object.keys(stored() as object)).toEqual(["e1"]);
  });

  it("drops entries without a text start or a numeric time", () => {
    localStorage.setItem(
      NOTIFIED_STORE_KEY,
      JSON.stringify({
        good: { startIso: START, ts: 1 },
        noStart: { ts: 1 },
        noTs: { startIso: START },
        textTs: { startIso: START, ts: "1" },
        scalar: 7,
      }),
    );
    markNotified("new", START);
    expect(Object.keys(stored() as object).sort()).toEqual(["good", "new"]);
    expect(wasNotified("noTs", START)).toBe(false);
  });

  it("lets the 201st mark evict the entry with the oldest time", () => {
    for (let i = 0; i < 200; i += 1) {
      vi.setSystemTime(Date.parse("2026-03-02T09:00:00Z") + (i === 0 ? 100_000 : i * 10));
      markNotified(`e${i}`, START);
    }
    markNotified("e200", START);
    const ids = Object.keys(stored() as object);
    expect(ids).toHaveLength(200);
    expect(ids).toContain("e0");
    expect(ids).toContain("e200");
    expect(ids).not.toContain("e1");
  });

  it("prunes entries older than 48 hours and writes only when it removed one", () => {
    markNotified("old", START);
    vi.advanceTimersByTime(1_000);
    markNotified("young", START);
    const setItem = vi.spyOn(Storage.prototype, "setItem");
    pruneNotified(Date.now() + NOTIFIED_MAX_AGE_MS - 1_000);
    expect(setItem).not.toHaveBeenCalled();
    pruneNotified(Date.now() + NOTIFIED_MAX_AGE_MS - 999);
    expect(Object.keys(stored() as object)).toEqual(["young"]);
    setItem.mockRestore();
  });
});
