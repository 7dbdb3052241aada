import { describe, expect, it } from "vitest";
import { indicatorCorner, logicalRect, type Rect } from "./indicator-placement";

const INDICATOR = { width: 200, height: 44 };
const SCREEN: Rect = { x: 0, y: 0, width: 1920, height: 1080 };
const TOP_RIGHT = { x: 1696, y: 56 };
const TOP_LEFT = { x: 24, y: 56 };
const BOTTOM_RIGHT = { x: 1696, y: 980 };

const main = (x: number, y: number, width = 450, height = 800): Rect => ({ x, y, width, height });

describe("indicatorCorner", () => {
  it.each<[string, Rect, Rect | null, { x: number; y: number }]>([
    ["no main window shown", SCREEN, null, TOP_RIGHT],
    ["a main window at the top left", SCREEN, main(0, 0), TOP_RIGHT],
    ["a main window at the top right", SCREEN, main(1470, 0), BOTTOM_RIGHT],
    ["a main window that ends where the indicator starts", SCREEN, main(1246, 0), TOP_RIGHT],
    ["a main window one pixel into the indicator's place", SCREEN, main(1247, 0), BOTTOM_RIGHT],
    ["a main window over the whole right side", SCREEN, main(1470, 0, 450, 1080), TOP_LEFT],
    ["a main window over both top corners", SCREEN, main(0, 0, 1920, 400), BOTTOM_RIGHT],
    [
      "a main window at the top right of a tall screen",
      { x: 0, y: 0, width: 1080, height: 1920 },
      main(630, 0),
      TOP_LEFT,
    ],
    ["a maximised main window", SCREEN, main(0, 0, 1920, 1080), TOP_RIGHT],
    [
      "a main window at the top right of a monitor right of the first",
      { x: 1920, y: 0, width: 1280, height: 1024 },
      main(2750, 0),
      { x: 2976, y: 924 },
    ],
    [
      "a screen narrower than the indicator",
      { x: 0, y: 0, width: 150, height: 400 },
      null,
      { x: 0, y: 56 },
    ],
  ])("%s", (_, screen, mainWindow, expected) => {
    expect(indicatorCorner(screen, INDICATOR, mainWindow)).toEqual(expected);
  });

  it("takes the nearer of two free corners on a wide screen, and rounds to whole pixels", () => {
    const wide: Rect = { x: 0, y: 0, width: 2560.5, height: 600 };
    expect(indicatorCorner(wide, INDICATOR, main(2000, 0, 560.5, 200))).toEqual({
      x: 2337,
      y: 500,
    });
  });
});

describe("logicalRect", () => {
  it.each([
    [1.5, { x: 1280, y: 0, width: 1280, height: 720 }],
    [0, { x: 1920, y: 0, width: 1920, height: 1080 }],
  ])("divides by the scale %s (0 counts as 1)", (scale, expected) => {
    expect(logicalRect({ x: 1920, y: 0 }, { width: 1920, height: 1080 }, scale)).toEqual(expected);
  });
});
