import { describe, expect, it } from "vitest";
import {
  LABEL_COLOR_NAMES,
  LABEL_COLORS,
  labelColorVar,
  labelTint,
  normalizeLabelColor,
} from "./palette";

describe("label palette", () => {
  it("holds the eight keys in swatch order, each with its display name", () => {
    expect(LABEL_COLORS).toEqual([
      "red",
      "orange",
      "yellow",
      "green",
      "teal",
      "blue",
      "purple",
      "gray",
    ]);
    expect(LABEL_COLORS.map((color) => LABEL_COLOR_NAMES[color])).toEqual([
      "Red",
      "Orange",
      "Yellow",
      "Green",
      "Teal",
      "Blue",
      "Purple",
      "Gray",
    ]);
  });

  it.each([
    ["teal", "teal"],
    ["TEAL", "teal"],
    ["Purple", "purple"],
    ["magenta", "gray"],
    ["", "gray"],
    [null, "gray"],
    [undefined, "gray"],
  ])("normalizes %j to %s", (stored, key) => {
    expect(normalizeLabelColor(stored)).toBe(key);
  });

  it("tints with color-mix in sRGB over transparent, 12 % unless told", () => {
    expect(labelTint("teal", 16)).toBe(
      "color-mix(in srgb, var(--velka-category-teal) 16%, transparent)",
    );
    expect(labelTint("red")).toBe("color-mix(in srgb, var(--velka-category-red) 12%, transparent)");
    expect(labelColorVar("gray")).toBe("var(--velka-category-gray)");
  });
});
