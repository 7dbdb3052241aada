import { describe, expect, it } from "vitest";
import { formatBytes } from "./format";

describe("formatBytes", () => {
  it.each([
    [0, "0 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    [1024 * 1024 - 1, "1024.0 KB"],
    [1024 * 1024, "1.0 MB"],
    [157_286_400, "150.0 MB"],
  ])("%d bytes show as %s", (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });
});
