import { describe, expect, it } from "vitest";
import { pickScreenshots, screenshotExtension, screenshotPath } from "./feedback-service";

const file = (name: string, type = "") => ({ name, type });

describe("picking screenshots", () => {
  const images = ["a.png", "b.png", "c.png"].map((name) => file(name, "image/png"));

  it.each([
    ["two attached, three images picked: the first only", 2, images, ["a.png"]],
    [
      "none attached, a text file and three images: the text file takes a place and is dropped",
      0,
      [file("notes.txt", "text/plain"), ...images],
      ["a.png", "b.png"],
    ],
    ["three attached: nothing", 3, images, []],
    ["one attached, all images: two", 1, images, ["a.png", "b.png"]],
    ["none attached, a file without a type: dropped", 0, [file("raw")], []],
  ])("%s", (_, attached, picked, names) => {
    expect(pickScreenshots(attached, picked).map((picked) => picked.name)).toEqual(names);
  });
});

describe("screenshot object names", () => {
  it.each([
    ["type png, name without extension", file("Screenshot", "image/png"), "png"],
    ["type jpeg, name .jpeg", file("photo.JPEG", "image/jpeg"), "jpg"],
    ["type webp", file("x", "image/webp"), "webp"],
    ["type heic", file("IMG_1.HEIC", "image/heic"), "heic"],
    ["type gif", file("anim.gif", "image/gif"), "gif"],
    ["other image type: the name's extension", file("scan.TIFF", "image/tiff"), "tiff"],
    ["no type, extension from the name", file("shot.Png"), "png"],
    ["no extension at all", file("Screenshot"), "jpg"],
    ["an extension too long", file("a.extension"), "jpg"],
    ["an extension with other characters", file("a.p-g"), "jpg"],
    ["a path-like name", file("../../etc/passwd"), "jpg"],
    ["a name ending in a dot", file("shot."), "jpg"],
  ])("%s gives %s", (_, picked, extension) => {
    expect(screenshotExtension(picked)).toBe(extension);
  });

  it("put the user's folder, the time and the position before the extension", () => {
    expect(screenshotPath("user-1", file("a.png", "image/png"), 2, 1_750_000_000_000)).toBe(
      "user-1/1750000000000_2.png",
    );
  });
});
