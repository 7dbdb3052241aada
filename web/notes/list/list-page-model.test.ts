import { describe, expect, it } from "vitest";
import type { StatusCounts } from "./feed-model";
import {
  allSelected,
  meetingBadge,
  meetingDay,
  meetingTimes,
  statusPills,
  taskChipLabel,
  toggleAllSelection,
} from "./list-page-model";

const counts = (partial: Partial<StatusCounts>): StatusCounts => ({
  uploading: 0,
  processing: 0,
  uploadFailed: 0,
  serverFailed: 0,
  ...partial,
});

describe("statusPills", () => {
  it("shows the counts above 0 in the statuses' order, with the exact count in the tooltip", () => {
    const pills = statusPills(counts({ serverFailed: 2, processing: 150 }), "serverFailed");
    expect(
      pills.map(({ key, text, tooltip, pressed }) => ({ key, text, tooltip, pressed })),
    ).toEqual([
      { key: "processing", text: "99+", tooltip: "Processing · 150", pressed: false },
      { key: "serverFailed", text: "2", tooltip: "Failed · 2", pressed: true },
    ]);
  });

  it("shows none when every count is 0", () => {
    expect(statusPills(counts({}), null)).toEqual([]);
  });
});

describe("All / Deselect", () => {
  it.each([
    [
      "3 selected of 3 visible (some no longer visible)",
      ["x", "y", "z"],
      ["a", "b", "c"],
      true,
      [],
    ],
    ["2 selected of 3 visible", ["a", "b"], ["a", "b", "c"], false, ["a", "b", "c"]],
    ["none of none", [], [], false, []],
    ["4 selected of 3 visible", ["a", "b", "c", "d"], ["a", "b", "c"], false, ["a", "b", "c"]],
  ])("%s", (_name, selected, visible, offersDeselect, after) => {
    expect(allSelected(selected.length, visible.length)).toBe(offersDeselect);
    expect([...toggleAllSelection(new Set(selected), visible)]).toEqual(after);
  });
});

describe("upcoming meeting cards", () => {
  const now = new Date(2025, 2, 20, 10, 0);
  const at = (minutes: number) => new Date(now.getTime() + minutes * 60_000).toISOString();

  it.each([
    ["starts in 15 minutes", 15, 45, { kind: "soon", minutes: 15 }],
    ["starts in 16 minutes", 16, 45, null],
    ["starts in 30 seconds", 0.5, 45, { kind: "soon", minutes: 1 }],
    ["started 10 minutes ago, ends in 20", -10, 20, { kind: "now" }],
    ["started and already over", -60, -1, null],
  ])("a meeting that %s", (_name, startIn, endIn, badge) => {
    expect(meetingBadge({ start_time: at(startIn), end_time: at(endIn) }, now)).toEqual(badge);
  });

  it.each([
    [new Date(2025, 2, 20, 23, 30), "Today"],
    [new Date(2025, 2, 21, 0, 15), "Tomorrow"],
    [new Date(2025, 2, 22, 9, 0), "Sat, Mar 22"],
  ])("the day of %s reads %s", (start, expected) => {
    expect(meetingDay(start, now, "en-US")).toBe(expected);
  });

  it("writes an all-day meeting as such, else its start and end times", () => {
    const event = {
      start_time: new Date(2025, 2, 20, 9, 5).toISOString(),
      end_time: new Date(2025, 2, 20, 10, 0).toISOString(),
    };
    expect(meetingTimes({ ...event, all_day: true }, "en-US")).toBe("All day");
    expect(meetingTimes({ ...event, all_day: false }, "en-US")).toBe("9:05 AM – 10:00 AM");
  });
});

describe("taskChipLabel", () => {
  it.each([
    [{ done: 3, total: 3 }, "All 3 tasks done"],
    [{ done: 1, total: 1 }, "All 1 task done"],
    [{ done: 0, total: 1 }, "0 of 1 task done"],
    [{ done: 1, total: 3 }, "1 of 3 tasks done"],
  ])("%j reads %s", (count, expected) => {
    expect(taskChipLabel(count)).toBe(expected);
  });
});
