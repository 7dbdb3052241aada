import { describe, expect, it } from "vitest";
import { formatCents } from "./referrals";

describe("formatCents", () => {
  it.each([
    [1500, "$15.00"],
    [5, "$0.05"],
    [0, "$0.00"],
    [null, "$0.00"],
    [undefined, "$0.00"],
    [250, "$2.50"],
    [123456789, "$1234567.89"],
    [435, "$4.35"],
  ])("%s cents read %s", (cents, text) => {
    expect(formatCents(cents)).toBe(text);
  });
});
