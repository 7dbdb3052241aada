import { describe, expect, it } from "vitest";
import { placeFloating, placementClass, placementStyle } from "./floating-placement";

const WINDOW = { width: 450, height: 900 };
const MENU = { left: 250, width: 192, height: 250 };

describe("placeFloating", () => {
  it.each<[string, { top: number; bottom: number }, typeof MENU, object]>([
    ["a button high in the window opens below", { top: 100, bottom: 124 }, MENU, { side: "below" }],
    [
      "a button on the last row flips above",
      { top: 860, bottom: 884 },
      MENU,
      { side: "above", shiftX: 0 },
    ],
    [
      "a menu that just fits below stays below",
      { top: 614, bottom: 638 },
      MENU,
      { side: "below", shiftX: 0 },
    ],
    [
      "a menu one pixel too tall below flips",
      { top: 615, bottom: 639 },
      MENU,
      { side: "above", shiftX: 0 },
    ],
    [
      "a menu past the right edge shifts left",
      { top: 100, bottom: 124 },
      { ...MENU, left: 300 },
      { side: "below", shiftX: -50 },
    ],
    [
      "a menu past the left edge shifts right",
      { top: 100, bottom: 124 },
      { ...MENU, left: -20 },
      { side: "below", shiftX: 28 },
    ],
    [
      "a menu wider than the window keeps its left edge inside",
      { top: 100, bottom: 124 },
      { left: 0, width: 600, height: 100 },
      { side: "below", shiftX: 8 },
    ],
    [
      "a menu taller than either side takes the larger and scrolls",
      { top: 300, bottom: 324 },
      { ...MENU, height: 800 },
      { side: "below", shiftX: 0, maxHeight: 564 },
    ],
  ])("%s", (_case, anchor, menu, expected) => {
    expect(placeFloating(anchor, menu, WINDOW)).toMatchObject(expected);
  });

  it("limits no height when the menu fits", () => {
    expect(placeFloating({ top: 100, bottom: 124 }, MENU, WINDOW).maxHeight).toBeUndefined();
  });
});

describe("the placement's classes and style", () => {
  it("put the menu under or over its button and shift it sideways", () => {
    expect(placementClass({ side: "below", shiftX: 0 })).toBe("top-full mt-1");
    expect(placementClass({ side: "above", shiftX: 0 })).toBe("bottom-full mb-1");
    expect(placementStyle({ side: "above", shiftX: -12 })).toEqual({ translate: "-12px 0" });
    expect(placementStyle({ side: "below", shiftX: 0, maxHeight: 300 })).toEqual({
      translate: "0px 0",
      maxHeight: 300,
      overflowY: "auto",
    });
  });
});
