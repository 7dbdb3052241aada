import { describe, expect, it } from "vitest";
import { imageExtensionForMime } from "./marker-save";

describe("imageExtensionForMime", () => {
  it.each([
    ["image/png", "png"],
    ["image/webp", "webp"],
    ["image/heic", "heic"],
    ["image/heic-sequence", "heic"],
    ["image/jpeg", "jpg"],
    ["image/gif", "jpg"],
    ["", "jpg"],
  ])("%j -> %s", (mime, extension) => {
    expect(imageExtensionForMime(mime)).toBe(extension);
  });
});
