// Places the brand's web fonts under /brand/fonts/ of the public folder: the WOFF2 files come from
// their npm font packages, and fonts.css lists the faces that the main stylesheet imports.
import { copyFileSync, mkdirSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import type { Plugin } from "vite";

/** Cache-busting query carried by every font address. */
export const FONT_VERSION = "20260730";

export interface BrandFontFace {
  family: string;
  weight: number;
  /** Path under /brand/fonts/. */
  file: string;
  /** Package specifier of the WOFF2 file served at that path. */
  source: string;
}

// "LT Wave" and "LT Wave Mono" cannot be installed here; Outfit and DM Mono (both SIL Open Font
// License) stand in under the brand's family names and file paths.
export const BRAND_FONT_FACES: readonly BrandFontFace[] = [
  face("LT Wave", 300, "lt-wave/LTWave-Light.woff2", "outfit", 300),
  face("LT Wave", 400, "lt-wave/LTWave-Regular.woff2", "outfit", 400),
  face("LT Wave", 500, "lt-wave/LTWave-Medium.woff2", "outfit", 500),
  face("LT Wave", 700, "lt-wave/LTWave-Bold.woff2", "outfit", 700),
  face("Poppins", 300, "poppins/Poppins-Light.woff2", "poppins", 300),
  face("Poppins", 400, "poppins/Poppins-Regular.woff2", "poppins", 400),
  face("Poppins", 500, "poppins/Poppins-Medium.woff2", "poppins", 500),
  face("Poppins", 600, "poppins/Poppins-SemiBold.woff2", "poppins", 600),
  face("LT Wave Mono", 400, "lt-wave-mono/LTWaveMono-Regular.woff2", "dm-mono", 400),
  face("LT Wave Mono", 500, "lt-wave-mono/LTWaveMono-Medium.woff2", "dm-mono", 500),
];

function face(
  family: string,
  weight: number,
  file: string,
  fontPackage: string,
  sourceWeight: number,
): BrandFontFace {
  return {
    family,
    weight,
    file,
    source: `@fontsource/${fontPackage}/files/${fontPackage}-latin-${sourceWeight}-normal.woff2`,
  };
}

export function fontFacesCss(faces: readonly BrandFontFace[] = BRAND_FONT_FACES): string {
  return faces
    .map(
      (f) =>
        `@font-face {\n` +
        `  font-family: "${f.family}";\n` +
        `  font-style: normal;\n` +
        `  font-weight: ${f.weight};\n` +
        `  font-display: swap;\n` +
        `  src: url("/brand/fonts/${f.file}?v=${FONT_VERSION}") format("woff2");\n` +
        `}\n`,
    )
    .join("\n");
}

/** Writes the font files, their licences and fonts.css into `<publicDir>/brand/fonts/`. */
export function writeBrandFonts(publicDir: string): void {
  const require = createRequire(import.meta.url);
  const fontsDir = join(publicDir, "brand", "fonts");
  for (const f of BRAND_FONT_FACES) {
    const target = join(fontsDir, f.file);
    mkdirSync(dirname(target), { recursive: true });
    copyFileSync(require.resolve(f.source), target);
    const fontPackage = f.source.split("/files/")[0];
    copyFileSync(require.resolve(`${fontPackage}/LICENSE`), join(dirname(target), "OFL.txt"));
  }
  writeFileSync(join(fontsDir, "fonts.css"), fontFacesCss());
}

export function brandFonts(): Plugin {
  return {
    name: "velka-brand-fonts",
    configResolved(config) {
      if (config.publicDir) writeBrandFonts(config.publicDir);
    },
  };
}
