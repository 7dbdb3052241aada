import { beforeAll, describe, expect, it } from "vitest";
import { i18n, i18nInit } from "../../platform/i18n";
import { formatTicketTime, ticketCategory, ticketStatus } from "./tickets";

beforeAll(() => {
  i18nInit();
});

const NOW = new Date("2025-06-15T12:00:00Z");
const before = (ms: number) => new Date(NOW.getTime() - ms).toISOString();
const SECOND = 1000;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;

describe("formatTicketTime", () => {
  it.each([
    ["59 seconds ago", before(59 * SECOND), "just now"],
    ["in the future", before(-5 * MINUTE), "just now"],
    ["1 minute ago", before(MINUTE), "1m ago"],
    ["59 minutes ago", before(59 * MINUTE + 59 * SECOND), "59m ago"],
    ["61 minutes ago", before(61 * MINUTE), "1h ago"],
    ["23 h 59 min ago", before(24 * HOUR - MINUTE), "23h ago"],
    ["6 days 23 hours ago", before(6 * DAY + 23 * HOUR), "6d ago"],
    ["7 days ago", before(7 * DAY), "Jun 8"],
    ["last year", "2024-12-30T12:00:00Z", "Dec 30, 2024"],
  ])("%s reads %s", (_, createdAt, text) => {
    expect(formatTicketTime(createdAt, i18n.t, "en-US", NOW)).toBe(text);
  });

  it("writes the date in the user's language", () => {
    expect(formatTicketTime(before(30 * DAY), i18n.t, "de", NOW)).toBe("16. Mai");
  });
});

describe("ticket chips", () => {
  it.each([
    ["open", "Open"],
    ["in_progress", "In Progress"],
    ["resolved", "Resolved"],
    ["closed", "Closed"],
    ["escalated", "Open"],
    ["constructor", "Open"],
  ])("status %s shows as %s", (status, label) => {
    expect(ticketStatus(status).label).toBe(label);
  });

  it.each([
    ["feedback", "Feedback"],
    ["bug", "Bug"],
    ["help", "Help"],
    ["praise", "Feedback"],
  ])("category %s shows as %s", (category, label) => {
    expect(ticketCategory(category).label).toBe(label);
  });
});
