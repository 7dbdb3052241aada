import { describe, expect, it } from "vitest";
import {
  isOverdue,
  quickDueValue,
  relativeTimeLabel,
  statusStyle,
  toDateTimeLocalValue,
  urgencyStyle,
} from "./task-dates";

const NOW = new Date(2026, 5, 10, 8, 15).getTime();
const t = (key: string, values?: Record<string, unknown>) =>
  key.replace("{{count}}", String(values?.count ?? ""));

describe("relativeTimeLabel", () => {
  it.each([
    [90 * 60_000, "in 1h"],
    [-30_000, "Just now"],
    [0, "Now"],
    [59_999, "Now"],
    [5 * 60_000, "in 5m"],
    [-3 * 86_400_000 - 1, "3d ago"],
    [-2 * 3_600_000, "2h ago"],
  ])("%d ms from now reads %j", (offset, label) => {
    expect(relativeTimeLabel(new Date(NOW + offset).toISOString(), t, NOW)).toBe(label);
  });

  it("has no label without a readable time", () => {
    expect(relativeTimeLabel(null, t, NOW)).toBeNull();
    expect(relativeTimeLabel("soon", t, NOW)).toBeNull();
  });
});

describe("quickDueValue", () => {
  const now = new Date(NOW);
  it.each([
    ["", 1, "2026-06-11T08:15"],
    ["2026-01-02T14:30", 1, "2026-06-11T14:30"],
    ["2026-01-02T14:30", 0, "2026-06-10T14:30"],
    ["2026-01-02T14:30", 7, "2026-06-17T14:30"],
    ["not a date", 1, "2026-06-11T09:00"],
  ])("%j plus %d days gives %j", (text, days, expected) => {
    expect(quickDueValue(text, days, now)).toBe(expected);
  });
});

describe("toDateTimeLocalValue", () => {
  it("pads every part, the year to four digits", () => {
    const early = new Date(2026, 0, 2, 3, 4);
    early.setFullYear(812);
    expect(toDateTimeLocalValue(early)).toBe("0812-01-02T03:04");
    expect(toDateTimeLocalValue(new Date(2026, 11, 31, 23, 59))).toBe("2026-12-31T23:59");
  });
});

describe("badges", () => {
  it.each([
    [urgencyStyle, "critical", "Critical"],
    [urgencyStyle, "whenever", "Low"],
    [urgencyStyle, undefined, "Low"],
    [statusStyle, "dismissed", "Dismissed"],
    [statusStyle, "archived", "Pending"],
    [statusStyle, "toString", "Pending"],
  ])("%o of %j is labelled %j", (style, value, label) => {
    expect(style(value).label).toBe(label);
  });
});

describe("isOverdue", () => {
  const past = new Date(NOW - 1000).toISOString();
  it.each([
    [past, false, true],
    [past, true, false],
    [new Date(NOW + 1000).toISOString(), false, false],
    [null, false, false],
  ])("%j (completed %j) is overdue: %j", (due, completed, expected) => {
    expect(isOverdue(due, completed, NOW)).toBe(expected);
  });
});
