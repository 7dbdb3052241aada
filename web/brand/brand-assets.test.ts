// The committed brand images are what artwork.ts draws (`npm run brand` writes them).
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import {
  appIconSvg,
  artboardSvg,
  brandFiles,
  LOCKUPS,
  manifest,
  pngSize,
  SCHEMES,
  tightSize,
  tightSvg,
  VARIANTS,
  type Scheme,
  type Variant,
} from "./artwork";

const webRoot = join(__dirname, "..");
const assetsDir = join(webRoot, "public", "brand", "assets");

function pngDimensions(path: string) {
  const png = readFileSync(path);
  expect(png.subarray(1, 4).toString("latin1")).toBe("PNG");
  return { width: png.readUInt32BE(16), height: png.readUInt32BE(20) };
}

describe("brand images", () => {
  it("exist for every lockup, scheme and variant in three forms", () => {
    expect(brandFiles()).toHaveLength(LOCKUPS.length * SCHEMES.length * VARIANTS.length * 3);
    expect(manifest().assets.mark).toContain("secondary-dark-tight.svg");
    expect(JSON.parse(readFileSync(join(assetsDir, "manifest.json"), "utf8"))).toEqual(manifest());
  });

  it.each(brandFiles().map((f) => [f.lockup, f.name] as const))(
    "%s/%s is the drawn artwork",
    (lockup, name) => {
      const path = join(assetsDir, lockup, name);
      const [scheme, variant] = name.replace(/(-tight)?\.(svg|png)$/, "").split("-") as [
        Scheme,
        Variant,
      ];
      if (name.endsWith(".png")) {
        expect(pngDimensions(path)).toEqual(pngSize(scheme));
      } else {
        const drawn = name.endsWith("-tight.svg")
          ? tightSvg(lockup, scheme, variant)
          : artboardSvg(lockup, scheme, variant);
        expect(readFileSync(path, "utf8")).toBe(drawn);
      }
    },
  );

  it("crops the tight forms to the brand sizes", () => {
    expect(LOCKUPS.map((lockup) => tightSize(lockup))).toEqual([
      { width: 402, height: 402 },
      { width: 1301, height: 235 },
      { width: 1401, height: 269 },
      { width: 1002, height: 539 },
    ]);
    expect(tightSvg("mark", "secondary", "light")).toContain('viewBox="0 0 402 402"');
    expect(tightSvg("logotype", "bw", "dark")).not.toContain("<rect");
    expect(artboardSvg("logotype", "bw", "dark")).toContain(
      '<rect width="2000" height="2000" fill="#000000"/>',
    );
  });

  it("colours the secondary lockups as the interface expects", () => {
    expect(tightSvg("mark", "secondary", "dark")).toContain('stroke="#7d746e"');
    expect(tightSvg("horizontal", "secondary", "light")).not.toContain("#7d746e");
    const darkHorizontal = tightSvg("horizontal", "secondary", "dark");
    expect(darkHorizontal).toContain('stroke="#7d746e"');
    expect(darkHorizontal).toContain('stroke="#faf9f8"');
  });

  it("has the 1024 px application icon", () => {
    expect(pngDimensions(join(webRoot, "public", "logo.png"))).toEqual({
      width: 1024,
      height: 1024,
    });
    expect(readFileSync(join(webRoot, "brand", "logo.svg"), "utf8")).toBe(appIconSvg());
  });
});
