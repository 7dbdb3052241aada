import { describe, expect, it } from "vitest";
import {
  canSaveRename,
  isFutureDay,
  monthGrid,
  selectRangeDay,
  stepMonth,
  type DateRange,
} from "./date-range";
import { formatDuration, formatFileSize, pillCount } from "./note-format";

describe("formatters", () => {
  it.each([
    [0, ""],
    [null, ""],
    [undefined, ""],
    [65, "1:05"],
    [4500, "75:00"],
    [59.9, "0:59"],
  ])("formatDuration(%j) is %j", (seconds, expected) => {
    expect(formatDuration(seconds)).toBe(expected);
  });

  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [1024 * 1024, "1.0 MB"],
    [10 * 1024 ** 3, "10.0 GB"],
    [10 * 1024 ** 3 + 1, "10.0 GB"],
    [3 * 1024 ** 4, "3072.0 GB"],
  ])("formatFileSize(%i) is %s", (bytes, expected) => {
    expect(formatFileSize(bytes)).toBe(expected);
  });

  it.each([
    [1, "1"],
    [99, "99"],
    [100, "99+"],
    [150, "99+"],
  ])("a pill of %i reads %s", (count, expected) => {
    expect(pillCount(count)).toBe(expected);
  });
});

describe("monthGrid", () => {
  it.each([
    ["a month starting on Saturday (March 2025)", 2025, 2, 6, 31],
    ["a month starting on Sunday (June 2025)", 2025, 5, 0, 30],
    ["February of a leap year", 2024, 1, 4, 29],
  ])("%s", (_name, year, month, lead, days) => {
    const cells = monthGrid(year, month);
    expect(cells).toHaveLength(42);
    expect(cells.slice(0, lead).every((cell) => cell === null)).toBe(true);
    expect(cells[lead]).toEqual(new Date(year, month, 1));
    expect(cells[lead + days - 1]).toEqual(new Date(year, month, days));
    expect(cells.filter(Boolean)).toHaveLength(days);
  });

  it.each([
    [{ year: 2025, month: 0 }, -1, { year: 2024, month: 11 }],
    [{ year: 2025, month: 11 }, 1, { year: 2026, month: 0 }],
    [{ year: 2025, month: 5 }, 1, { year: 2025, month: 6 }],
  ])("steps from %j by %i to %j", (from, step, expected) => {
    expect(stepMonth(from, step)).toEqual(expected);
  });
});

describe("selectRangeDay", () => {
  const day = (n: number) => new Date(2025, 2, n);
  const none: DateRange = { start: null, end: null };

  it.each([
    ["a first click starts", none, 12, { start: day(12), end: null }],
    ["an earlier day swaps", { start: day(12), end: null }, 5, { start: day(5), end: day(12) }],
    ["a later day ends", { start: day(5), end: null }, 12, { start: day(5), end: day(12) }],
    ["the same day gives one day", { start: day(5), end: null }, 5, { start: day(5), end: day(5) }],
    [
      "a third click starts anew",
      { start: day(5), end: day(12) },
      20,
      { start: day(20), end: null },
    ],
  ])("%s", (_name, range, clicked, expected) => {
    expect(selectRangeDay(range, day(clicked))).toEqual(expected);
  });

  it("disables tomorrow but not today", () => {
    const now = new Date(2025, 2, 10, 15, 30);
    expect(isFutureDay(new Date(2025, 2, 10), now)).toBe(false);
    expect(isFutureDay(new Date(2025, 2, 11), now)).toBe(true);
  });
});

describe("canSaveRename", () => {
  it.each([
    ["Standup", "Standup", false, false],
    ["  Standup ", "Standup", false, false],
    ["   ", "Standup", false, false],
    ["", "", false, false],
    [" Weekly ", "Standup", false, true],
    ["Weekly", "Standup", true, false],
    ["Weekly", "", false, true],
  ])("%j from %j (saving %s) gives %s", (text, initial, saving, expected) => {
    expect(canSaveRename(text, initial, saving)).toBe(expected);
  });
});
