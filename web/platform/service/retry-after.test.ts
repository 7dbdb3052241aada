import { describe, expect, it } from "vitest";
import { parseRetryAfter } from "./retry-after";

const NOW = Date.UTC(2025, 5, 1, 8, 0, 0);

describe("parseRetryAfter", () => {
  it.each([
    [undefined, null],
    [null, null],
    ["", null],
    ["   ", null],
    ["0", 0],
    ["5", 5_000],
    ["2.5", 2_500],
    ["later", null],
    [new Date(NOW + 90_000).toUTCString(), 90_000],
    [new Date(NOW - 90_000).toUTCString(), 0],
  ])("%s gives %s", (text, expected) => {
    expect(parseRetryAfter(text, NOW)).toBe(expected);
  });
});
