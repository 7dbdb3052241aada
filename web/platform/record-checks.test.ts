import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from "vitest";
import {
  isText,
  isTextOrNone,
  objectShape,
  wellFormedEntries,
  wellFormedFields,
} from "./record-checks";

const isRow = objectShape<{ id: string; note: string | null }>({ id: isText, note: isTextOrNone });

let warn: MockInstance<typeof console.warn>;
beforeEach(() => {
  warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
});
afterEach(() => warn.mockRestore());

describe("wellFormedEntries", () => {
  it.each<[string, unknown, unknown[], string | null]>([
    ["a clean list", [{ id: "a", note: null }], [{ id: "a", note: null }], null],
    ["an empty list", [], [], null],
    ["not a list", { id: "a" }, [], null],
    ["none", null, [], null],
    [
      "null, a number, an array and a row without id among good ones",
      [{ id: "a" }, null, 4, [], { note: "x" }, { id: "b", note: "y" }],
      [{ id: "a" }, { id: "b", note: "y" }],
      "[records] rows of r1: dropped 4 of 6 malformed entries",
    ],
    [
      "a field of the wrong type",
      [{ id: "a", note: 7 }],
      [],
      "[records] rows of r1: dropped 1 of 1 malformed entries",
    ],
  ])("keeps the good entries of %s and logs once", (_, list, kept, line) => {
    expect(wellFormedEntries(list, isRow, "rows of r1")).toEqual(kept);
    if (line) {
      expect(warn).toHaveBeenCalledTimes(1);
      expect(warn).toHaveBeenCalledWith(line);
    } else {
      expect(warn).not.toHaveBeenCalled();
    }
  });
});

describe("wellFormedFields", () => {
  it.each<[string, unknown, Record<string, string>, number]>([
    ["a clean map", { A: "Ada", B: "" }, { A: "Ada", B: "" }, 0],
    ["an array", ["Ada"], {}, 0],
    ["a text", "Ada", {}, 0],
    ["names of other types", { A: "Ada", B: null, C: { n: 1 }, D: 3 }, { A: "Ada" }, 1],
  ])("keeps the text fields of %s", (_, map, kept, lines) => {
    expect(wellFormedFields(map, isText, "notes n1")).toEqual(kept);
    expect(warn).toHaveBeenCalledTimes(lines);
    if (lines) expect(warn.mock.calls[0][0]).toContain("notes n1: dropped 3 of 4");
  });
});
