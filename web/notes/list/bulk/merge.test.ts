import { describe, expect, it } from "vitest";
import { canMergeSelection, mergeOrder, type MergeCandidate } from "./merge";

const note = (id: string, fields: Partial<MergeCandidate> = {}): MergeCandidate => ({
  id,
  status: "ready",
  recorded_at: null,
  created_at: "2025-03-01T10:00:00Z",
  ...fields,
});
const loaded = Array.from({ length: 11 }, (_, index) => note(`n${index}`));
const ids = (count: number) => new Set(loaded.slice(0, count).map((row) => row.id));

describe("canMergeSelection", () => {
  it.each([
    ["one note", ids(1), loaded, false],
    ["two ready notes", ids(2), loaded, true],
    ["ten ready notes", ids(10), loaded, true],
    ["eleven notes", ids(11), loaded, false],
    [
      "one still processing",
      ids(3),
      [note("n0"), note("n1", { status: "processing" }), note("n2")],
      false,
    ],
    [
      "an empty status counts as ready",
      ids(2),
      [note("n0", { status: "" }), note("n1", { status: null })],
      true,
    ],
    ["one not loaded", new Set(["n0", "gone"]), loaded, false],
  ])("%s: %s", (_case, selected, notes, expected) => {
    expect(canMergeSelection(selected, notes)).toBe(expected);
  });
});

describe("mergeOrder", () => {
  it("sends newest, oldest, middle as oldest first", () => {
    const notes = [
      note("newest", { recorded_at: "2025-03-03T10:00:00Z" }),
      note("oldest", { recorded_at: "2025-03-01T10:00:00Z" }),
      note("middle", { recorded_at: "2025-03-02T10:00:00Z" }),
    ];
    expect(mergeOrder(new Set(["newest", "oldest", "middle"]), notes)).toEqual([
      "oldest",
      "middle",
      "newest",
    ]);
  });

  it("orders by recorded_at, else created_at, else the epoch; equal times keep the list order", () => {
    const notes = [
      note("recorded late, created early", {
        recorded_at: "2025-03-05T10:00:00Z",
        created_at: "2025-01-01T10:00:00Z",
      }),
      note("created", { created_at: "2025-03-04T10:00:00Z" }),
      note("same A", { recorded_at: "2025-03-02T10:00:00Z" }),
      note("not selected", { recorded_at: "2020-01-01T10:00:00Z" }),
      note("same B", { recorded_at: "2025-03-02T10:00:00Z" }),
      note("no time", { created_at: null }),
    ];
    const selected = new Set(notes.map((row) => row.id).filter((id) => id !== "not selected"));
    expect(mergeOrder(selected, notes)).toEqual([
      "no time",
      "same A",
      "same B",
      "created",
      "recorded late, created early",
    ]);
  });
});
