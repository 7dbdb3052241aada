// The shared-notes rules on a fixed clock in New York, in the week that daylight saving time began
// (Sunday 9 March 2025): filters and day groups by calendar day, the row's time label, and what
// the shared note page shows and copies.
import { afterAll, describe, expect, it } from "vitest";
import { formatNoteTime } from "../list/note-format";
import {
  filterShares,
  groupSharesByDay,
  isFiltered,
  NO_SHARED_FILTERS,
  ownerLabels,
  sharedNoteTitle,
  sharePath,
  shownSummary,
  summaryCopies,
  summaryTabLabel,
  type SharedFilters,
  type SharedNotePayload,
  type SharedNoteRow,
} from "./shared-model";

// Set before the tables below are built; put back for the files that run after this one.
const originalTz = process.env.TZ;
process.env.TZ = "America/New_York";
afterAll(() => {
  process.env.TZ = originalTz;
});

const local = (month: number, day: number, hour = 0, minute = 0) =>
  new Date(2025, month - 1, day, hour, minute);
/** Wednesday 12 March 2025, 10:30. */
const NOW = local(3, 12, 10, 30);

function row(token: string, sharedAt: Date | null, fields: Partial<SharedNoteRow> = {}) {
  return {
    share_token: token,
    note_id: `note-${token}`,
    owner_id: "owner-a",
    title: token,
    created_at: sharedAt ? sharedAt.toISOString() : null,
    owner_display_name: null,
    ...fields,
  };
}

const ROWS: SharedNoteRow[] = [
  row("today-late", local(3, 12, 9)),
  row("today-early", local(3, 12, 0)),
  row("yesterday", local(3, 11, 21)),
  row("before-dst", local(3, 8, 12)),
  row("week-start", local(3, 5, 0, 30)),
  row("eight-days-back", local(3, 4, 23, 59)),
  row("nine-days-back", local(3, 4, 0, 0)),
  row("undated", null),
];

const tokens = (filters: Partial<SharedFilters>) =>
  filterShares(ROWS, { ...NO_SHARED_FILTERS, ...filters }, NOW).map((kept) => kept.share_token);

describe("filters", () => {
  it.each<[string, Partial<SharedFilters>, string[]]>([
    ["all keeps every row", {}, ROWS.map((kept) => kept.share_token)],
    ["today keeps today's calendar day", { filter: "today" }, ["today-late", "today-early"]],
    [
      "the past 7 days keep today and seven calendar days before it, across the clock change",
      { filter: "week" },
      ["today-late", "today-early", "yesterday", "before-dst", "week-start"],
    ],
    [
      "a one-day custom range keeps that whole day",
      { filter: "custom", customStart: local(3, 11), customEnd: local(3, 11) },
      ["yesterday"],
    ],
    [
      "a custom range counts its end day whole",
      { filter: "custom", customStart: local(3, 4, 15), customEnd: local(3, 5) },
      ["week-start", "eight-days-back", "nine-days-back"],
    ],
    ["the search matches titles in any case", { search: "  DST " }, ["before-dst"]],
  ])("%s", (_case, filters, expected) => {
    expect(tokens(filters)).toEqual(expected);
  });

  it("treats a search of blanks as none", () => {
    expect(tokens({ search: "   " })).toHaveLength(ROWS.length);
    expect(isFiltered({ ...NO_SHARED_FILTERS, search: "   " })).toBe(false);
    expect(isFiltered({ ...NO_SHARED_FILTERS, filter: "today" })).toBe(true);
  });

  it("searches an untitled row as empty text", () => {
    const untitled = [row("x", NOW, { title: null })];
    expect(filterShares(untitled, { ...NO_SHARED_FILTERS, search: "x" }, NOW)).toEqual([]);
  });
});

describe("day groups", () => {
  it("groups by local day, newest first, keeping the list's order inside a day", () => {
    const rows = [
      row("b-late", local(3, 12, 9), { owner_id: "owner-b" }),
      row("a-early", local(3, 12, 1), { owner_id: "owner-a" }),
      row("yesterday", local(3, 11, 23, 30)),
      row("monday", local(3, 10, 0, 10)),
      row("undated", null),
    ];
    const groups = groupSharesByDay(rows, NOW, "en-US");
    expect(groups.map((group) => group.label)).toEqual([
      "Today, Wednesday, March 12, 2025",
      "Yesterday, Tuesday, March 11, 2025",
      "Monday, March 10, 2025",
      "",
    ]);
    expect(groups[0].rows.map((kept) => kept.share_token)).toEqual(["b-late", "a-early"]);
    expect(groups.at(-1)?.rows).toEqual([rows[4]]);
  });
});

describe("a row's time", () => {
  it.each([
    ["earlier today: the clock time", local(3, 12, 8, 5), "8:05 AM"],
    ["yesterday evening under 24 hours ago: weekday and time", local(3, 11, 21), "Tue at 9:00 PM"],
    ["four days back: weekday and time", local(3, 8, 12), "Sat at 12:00 PM"],
    ["eight days back: month, day and time", local(3, 4, 12), "Mar 4 at 12:00 PM"],
  ])("%s", (_case, time, expected) => {
    expect(formatNoteTime(time.toISOString(), NOW, "en-US")).toBe(expected);
  });
});

describe("the shared note page", () => {
  const payload = (summaries: SharedNotePayload["summaries"], title: string | null = "Plan") => ({
    note: { id: "n", title, created_at: null },
    summaries,
    owner: { id: "o", display_name: null, email: null },
  });

  it("shows the selected summary, else the first, and its own title before the note's", () => {
    const shared = payload([
      { id: "a", title: null, content: "A" },
      { id: "b", title: "Decisions", content: "B" },
    ]);
    expect(shownSummary(shared, "b")?.id).toBe("b");
    expect(shownSummary(shared, "gone")?.id).toBe("a");
    expect(sharedNoteTitle(shared, shownSummary(shared, "b"))).toBe("Decisions");
    expect(sharedNoteTitle(shared, shownSummary(shared, "a"))).toBe("Plan");
    const bare = payload(undefined, null);
    expect(shownSummary(bare, null)).toBeNull();
    expect(sharedNoteTitle(bare, null)).toBe("Untitled Note");
  });

  it.each([
    ["an object", { name: "Sales" }, "Sales"],
    ["an array's first element", [{ name: "Retro" }, { name: "Other" }], "Retro"],
    ["an empty array", [], "Summary"],
    ["none", null, "Summary"],
  ])("names a tab by a template given as %s", (_case, template, expected) => {
    expect(
      summaryTabLabel({ id: "s", title: null, content: "", summary_templates: template }),
    ).toBe(expected);
  });

  it.each([
    [{ display_name: "Ada", email: "ada@example.com" }, "Ada", "A", "ada@example.com"],
    [{ display_name: null, email: "ada@example.com" }, "ada@example.com", "A", "Owner"],
    [{ display_name: null, email: null }, "Unknown", "U", "Owner"],
  ])("labels the owner %j", (owner, label, initial, detail) => {
    expect(ownerLabels(owner)).toEqual({ label, initial, detail });
  });

  it("escapes the title in the rich copy and keeps it unchanged in the plain copy", () => {
    const copies = summaryCopies("**Bold** & more", "Q1 <draft> & notes");
    expect(copies.plain).toBe("# Q1 <draft> & notes\n\n**Bold** & more");
    expect(copies.html).toContain("<h1>Q1 &lt;draft&gt; &amp; notes</h1>");
    expect(copies.html).toContain("<strong>Bold</strong> &amp; more");
    expect(copies.html).toMatch(/^<div style="font-family:[^"]+;line-height:1\.6">.*<\/div>$/s);
    expect(summaryCopies("text", null)).toMatchObject({ plain: "text" });
    expect(summaryCopies("text", null).html).not.toContain("<h1>");
  });

  it("puts the token into the route as one escaped segment", () => {
    expect(sharePath("a/b?c#d")).toBe("/shared/a%2Fb%3Fc%23d");
  });
});
