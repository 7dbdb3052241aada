import { describe, expect, it } from "vitest";
import { itemTops, itemsMeeting, type WindowItem } from "./list-window";

// A heading of 30 px, then rows of 60 px; row b measured at 100 px.
const ITEMS: WindowItem[] = [
  { key: "day", estimatePx: 30 },
  { key: "a", estimatePx: 60 },
  { key: "b", estimatePx: 60 },
  { key: "c", estimatePx: 60 },
  { key: "d", estimatePx: 60 },
];
const MEASURED = new Map([["b", 100]]);

describe("itemTops", () => {
  it("stacks measured heights and the estimates of the others", () => {
    expect([...itemTops(ITEMS, MEASURED)]).toEqual([0, 30, 90, 190, 250, 310]);
  });

  it("answers only the list's height for no items", () => {
    expect([...itemTops([], MEASURED)]).toEqual([0]);
  });
});

describe("itemsMeeting", () => {
  const tops = itemTops(ITEMS, MEASURED);
  it.each([
    ["the top of the list", 0, 50, { start: 0, end: 2 }],
    ["a span inside one tall row", 100, 180, { start: 2, end: 3 }],
    ["a span starting on a boundary", 90, 190, { start: 2, end: 3 }],
    ["a span ending just past a boundary", 90, 191, { start: 2, end: 4 }],
    ["a span above the list (the view before it starts)", -500, -10, { start: 0, end: 0 }],
    ["a span reaching above the list", -500, 40, { start: 0, end: 2 }],
    ["a span below the list", 400, 900, { start: 5, end: 5 }],
    ["a span holding the whole list", -100, 1000, { start: 0, end: 5 }],
  ])("finds the items of %s", (_name, from, to, range) => {
    expect(itemsMeeting(tops, from, to)).toEqual(range);
  });

  it("finds nothing in an empty list", () => {
    expect(itemsMeeting(itemTops([], MEASURED), 0, 900)).toEqual({ start: 0, end: 0 });
  });
});
