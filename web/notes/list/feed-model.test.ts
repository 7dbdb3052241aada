// The feed's pure rules on a fixed clock in New York, across the week that daylight saving time
// began (Sunday 9 March 2025).
import { afterAll, describe, expect, it } from "vitest";
import type { Label } from "../labels/label-service";
import {
  appendPage,
  applyNoteChange,
  dateRange,
  filtersActive,
  groupNotesByDay,
  listIdentity,
  restoredPageSize,
  statusCounts,
  titlePattern,
  toFeedNote,
  visibleNotes,
  visiblePendingRows,
  type NoteChange,
} from "./feed-model";
import type { FeedFilters, FeedNote } from "./feed-types";
import { formatNoteTime, formatShortDate } from "./note-format";

// Set before the tables below are built; put back for the files that run after this one.
const originalTz = process.env.TZ;
process.env.TZ = "America/New_York";
afterAll(() => {
  process.env.TZ = originalTz;
});

/** Local time in New York. */
const local = (year: number, month: number, day: number, hour = 0, minute = 0) =>
  new Date(year, month - 1, day, hour, minute);
/** Wednesday 12 March 2025, 10:30, three days after the clocks went forward. */
const now = () => local(2025, 3, 12, 10, 30);

const label = (id: string): Label => ({ id, user_id: "u", name: id, color: "blue", position: 0 });

function note(id: string, fields: Partial<FeedNote> = {}): FeedNote {
  return {
    id,
    user_id: "u",
    title: id,
    status: "ready",
    recorded_at: null,
    created_at: "2025-03-12T12:00:00Z",
    archived_at: null,
    labels: [],
    ...fields,
  };
}

const NO_FILTERS: FeedFilters = {
  dateFilter: "all",
  customStart: null,
  customEnd: null,
  labelFilter: new Set(),
  labelFilterMode: "and",
  statusFilter: null,
};

describe("restoredPageSize", () => {
  it.each([
    [0, 20],
    [20, 20],
    [21, 40],
    [47, 60],
    [200, 200],
    [250, 200],
  ])("offset %i asks for %i rows", (offset, rows) => {
    expect(restoredPageSize(offset)).toBe(rows);
  });
});

describe("dateRange", () => {
  it("today runs from local midnight to the next", () => {
    expect(dateRange("today", null, null, now())).toEqual({
      start: local(2025, 3, 12),
      end: local(2025, 3, 13),
    });
  });

  it("a week opened on a Wednesday covers the Wednesday before through today, across the change", () => {
    const range = dateRange("week", null, null, now());
    expect(range).toEqual({ start: local(2025, 3, 5), end: local(2025, 3, 13) });
    expect(range?.start.toISOString()).toBe("2025-03-05T05:00:00.000Z");
    expect(range?.end.toISOString()).toBe("2025-03-13T04:00:00.000Z");
  });

  it("a custom range of one day covers that whole day; it needs both dates", () => {
    const day = local(2025, 3, 9, 15);
    expect(dateRange("custom", day, day, now())).toEqual({
      start: local(2025, 3, 9),
      end: local(2025, 3, 10),
    });
    expect(local(2025, 3, 10).getTime() - local(2025, 3, 9).getTime()).toBe(23 * 3_600_000);
    expect(dateRange("custom", day, null, now())).toBeNull();
    expect(dateRange("all", day, day, now())).toBeNull();
  });
});

describe("visibleNotes", () => {
  const notes = [
    note("late-evening", { recorded_at: "2025-03-13T03:30:00Z", labels: [label("a")] }),
    note("midnight", { recorded_at: "2025-03-05T05:00:00Z", labels: [label("a"), label("b")] }),
    note("before", { recorded_at: "2025-03-05T04:59:59Z", labels: [label("b")] }),
    note("processing", { created_at: "2025-03-10T12:00:00Z", status: "processing" }),
    note("failed", { created_at: "2025-03-10T12:00:00Z", status: "failed", labels: [label("a")] }),
    note("undated", { created_at: null }),
  ];
  const ids = (shown: FeedNote[]) => shown.map((shownNote) => shownNote.id);
  const week = dateRange("week", null, null, now());

  it("the date range keeps start <= date < end and drops undated notes", () => {
    expect(ids(visibleNotes(notes, NO_FILTERS, week))).toEqual([
      "late-evening",
      "midnight",
      "processing",
      "failed",
    ]);
  });

  it.each([
    ["and", ["midnight"]],
    ["or", ["late-evening", "midnight", "before", "failed"]],
  ] as const)("labels in mode %s", (mode, expected) => {
    const filters = { ...NO_FILTERS, labelFilter: new Set(["a", "b"]), labelFilterMode: mode };
    expect(ids(visibleNotes(notes, filters, null))).toEqual(expected);
  });

  it.each([
    ["processing", ["processing"]],
    ["serverFailed", ["failed"]],
    ["uploading", []],
    ["uploadFailed", []],
  ] as const)("status %s", (statusFilter, expected) => {
    expect(ids(visibleNotes(notes, { ...NO_FILTERS, statusFilter }, null))).toEqual(expected);
  });
});

describe("groupNotesByDay", () => {
  it("groups by local day, newest first, with the two prefixes and the long date", () => {
    const groups = groupNotesByDay(
      [
        note("sunday", { recorded_at: "2025-03-09T06:30:00Z" }),
        note("today-late", { recorded_at: "2025-03-13T03:59:00Z" }),
        note("yesterday", { recorded_at: "2025-03-11T04:30:00Z" }),
        note("today-early", { recorded_at: "2025-03-12T04:00:00Z" }),
        note("undated", { created_at: null }),
      ],
      now(),
      "en-US",
    );
    expect(groups.map((group) => [group.label, group.notes.map((grouped) => grouped.id)])).toEqual([
      ["Today, Wednesday, March 12, 2025", ["today-late", "today-early"]],
      ["Yesterday, Tuesday, March 11, 2025", ["yesterday"]],
      ["Sunday, March 9, 2025", ["sunday"]],
      ["", ["undated"]],
    ]);
  });
});

describe("summary statuses", () => {
  const pending = [{ status: "pending" as const }, { status: "failed" as const }];
  const pendingRows = [...pending, { status: "pending" as const }];
  const notes = [
    note("p", { status: "processing" }),
    note("f", { status: "failed" }),
    note("w", { status: "pending" }),
  ];

  it("count the device's rows and the loaded notes; pending notes count nowhere", () => {
    expect(statusCounts(pendingRows, notes)).toEqual({
      uploading: 2,
      processing: 1,
      uploadFailed: 1,
      serverFailed: 1,
    });
  });

  it.each([
    [null, 3],
    ["uploadFailed", 1],
    ["uploading", 2],
    ["processing", 0],
  ] as const)("pending rows under filter %s", (statusFilter, count) => {
    expect(visiblePendingRows(pendingRows, statusFilter)).toHaveLength(count);
  });
});

describe("filtersActive", () => {
  it.each([
    ["blank search", "   ", NO_FILTERS, false],
    ["search", " x", NO_FILTERS, true],
    ["date", "", { ...NO_FILTERS, dateFilter: "today" }, true],
    ["labels", "", { ...NO_FILTERS, labelFilter: new Set(["a"]) }, true],
    ["status", "", { ...NO_FILTERS, statusFilter: "processing" }, true],
  ] as const)("%s", (_, search, filters, active) => {
    expect(filtersActive(search, filters as FeedFilters)).toBe(active);
  });
});

describe("titlePattern", () => {
  it.each([
    ["plain", "%plain%"],
    ["100%", "%100\\%%"],
    ["a_b", "%a\\_b%"],
    ["back\\slash", "%back\\\\slash%"],
  ])("%s", (term, pattern) => {
    expect(titlePattern(term)).toBe(pattern);
  });
});

describe("rows and pages", () => {
  it("reshapes a row: the first event's title, the labels, no embeddings", () => {
    const row = {
      ...note("n"),
      note_calendar_events: [
        { calendar_events: { title: "" } },
        { calendar_events: { title: "b" } },
      ],
      note_labels: [{ labels: label("x") }, { labels: null }],
    };
    const reshaped = toFeedNote(row);
    expect(reshaped.linked_event_title).toBeNull();
    expect(reshaped.labels).toEqual([label("x")]);
    expect(reshaped).not.toHaveProperty("note_labels");
    expect(reshaped).not.toHaveProperty("note_calendar_events");
    expect(toFeedNote({ ...note("m"), note_labels: null }).labels).toEqual([]);
  });

  it("a page appended never lists a note twice", () => {
    const page = appendPage([note("a"), note("b")], [note("b"), note("c")]);
    expect(page.map((listed) => listed.id)).toEqual(["a", "b", "c"]);
  });

  it("the list identity ignores the order of the labels, not the view, the mode or the user", () => {
    const identity = listIdentity("u", "active", new Set(["a", "b"]), "and");
    expect(listIdentity("u", "active", new Set(["b", "a"]), "and")).toBe(identity);
    expect(
      new Set([
        identity,
        listIdentity("u", "archived", new Set(["a", "b"]), "and"),
        listIdentity("u", "active", new Set(["a", "b"]), "or"),
        listIdentity("v", "active", new Set(["a", "b"]), "and"),
      ]).size,
    ).toBe(4);
  });
});

describe("applyNoteChange", () => {
  const listed = [note("one", { labels: [label("x")] }), note("two")];
  const ids = (notes: readonly FeedNote[]) => notes.map((shown) => shown.id);
  const insert = (fields: Partial<FeedNote>): NoteChange => ({
    eventType: "INSERT",
    new: { ...note("new"), labels: undefined, ...fields },
    old: {},
  });
  const update = (fields: Partial<FeedNote>): NoteChange => ({
    eventType: "UPDATE",
    new: fields,
    old: { id: fields.id },
  });

  it.each<[string, NoteChange, "active" | "archived", string[]]>([
    ["an insert goes first in the active view", insert({}), "active", ["new", "one", "two"]],
    ["an insert leaves the archived view alone", insert({}), "archived", ["one", "two"]],
    ["another user's insert is not taken", insert({ user_id: "other" }), "active", ["one", "two"]],
    [
      "an insert of a listed id is not listed twice",
      insert({ id: "two" }),
      "active",
      ["one", "two"],
    ],
    [
      "archiving removes from the active view",
      update({ id: "one", archived_at: "2025-03-12T00:00:00Z" }),
      "active",
      ["two"],
    ],
    [
      "an update that fits adds no unlisted note",
      update({ id: "zzz", archived_at: "2025-03-12T00:00:00Z" }),
      "archived",
      ["one", "two"],
    ],
    [
      "unarchiving removes from the archived view",
      update({ id: "two", archived_at: null }),
      "archived",
      ["one"],
    ],
    [
      "a delete removes the old row's id",
      { eventType: "DELETE", new: {}, old: { id: "one" } },
      "active",
      ["two"],
    ],
  ])("%s", (_, change, view, expected) => {
    expect(ids(applyNoteChange(listed, change, view, "u"))).toEqual(expected);
  });

  it("an update merges its columns and keeps the labels the row does not carry", () => {
    const [changed] = applyNoteChange(
      listed,
      update({ id: "one", title: "Renamed", archived_at: null }),
      "active",
      "u",
    );
    expect(changed).toMatchObject({ title: "Renamed", labels: [label("x")] });
  });
});

describe("note formatting", () => {
  it.each([
    ["today", local(2025, 3, 12, 9, 5), "9:05 AM"],
    ["yesterday evening, less than a day ago", local(2025, 3, 11, 22, 0), "Tue at 10:00 PM"],
    ["six days ago, across the change", local(2025, 3, 6, 11, 0), "Thu at 11:00 AM"],
    ["seven days ago", local(2025, 3, 5, 9, 0), "Mar 5 at 9:00 AM"],
    [
      "a week ago by the wall clock, 6 days 23.5 hours by time",
      local(2025, 3, 5, 10, 0),
      "Wed at 10:00 AM",
    ],
    ["in the future", local(2025, 3, 13, 10, 0), "Thu at 10:00 AM"],
  ])("formatNoteTime: %s", (_, date, text) => {
    expect(formatNoteTime(date, now(), "en-US")).toBe(text);
  });

  it("formatNoteTime of nothing is empty; formatShortDate has month, day and year", () => {
    expect(formatNoteTime(null, now(), "en-US")).toBe("");
    expect(formatShortDate(local(2025, 3, 9), "en-US")).toBe("Mar 9, 2025");
  });
});
