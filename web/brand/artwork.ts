// The brand artwork: the mark (an arch that folds back into itself) and the VELKA word, drawn as
// monoline strokes, combined into four lockups in four colour schemes and two variants.

export const LOCKUPS = ["mark", "logotype", "horizontal", "vertical"] as const;
export const SCHEMES = ["bw", "monochrome", "primary", "secondary"] as const;
export const VARIANTS = ["light", "dark"] as const;

export type Lockup = (typeof LOCKUPS)[number];
export type Scheme = (typeof SCHEMES)[number];
export type Variant = (typeof VARIANTS)[number];

const BRAND = {
  alabaster: "#e6e1de",
  stone: "#7d746e",
  snow: "#faf9f8",
  carbon: "#26221f",
  white: "#ffffff",
  black: "#000000",
};

/** The mark's outline in its 402 x 402 box (the same stroke the logo spinner draws). */
export const MARK_PATH =
  "M 43.1 357.9 L 43.1 200 A 157.9 157.9 0 0 1 201 42.1 L 358.9 42.1 L 358.9 357.9 L 201 357.9 L 201 210.5";
const MARK_STROKE = 84.2;
const MARK_SIZE = 402;

// The word: capitals drawn as polylines on a 235-unit line, stroke 40 with round ends.
const WORD_STROKE = 40;
const WORD_SIZE = { width: 1301, height: 235 };
const LETTER_GAP = 55.25;
type Polyline = Array<[number, number]>;
const LETTERS: Array<{ width: number; strokes: Polyline[] }> = [
  // V
  {
    width: 260,
    strokes: [
      [
        [20, 20],
        [130, 215],
        [240, 20],
      ],
    ],
  },
  // E
  {
    width: 180,
    strokes: [
      [
        [160, 20],
        [20, 20],
        [20, 215],
        [160, 215],
      ],
      [
        [20, 117.5],
        [140, 117.5],
      ],
    ],
  },
  // L
  {
    width: 170,
    strokes: [
      [
        [20, 20],
        [20, 215],
        [150, 215],
      ],
    ],
  },
  // K
  {
    width: 210,
    strokes: [
      [
        [20, 20],
        [20, 215],
      ],
      [
        [190, 20],
        [20, 135],
      ],
      [
        [78, 95.8],
        [190, 215],
      ],
    ],
  },
  // A
  {
    width: 260,
    strokes: [
      [
        [20, 215],
        [130, 20],
        [240, 215],
      ],
      [
        [56.7, 150],
        [203.3, 150],
      ],
    ],
  },
];

const round = (n: number) => Number(n.toFixed(2));

function wordPath(): string {
  let x = 0;
  const parts: string[] = [];
  for (const letter of LETTERS) {
    for (const line of letter.strokes) {
      parts.push(
        line.map(([px, py], i) => `${i === 0 ? "M" : "L"} ${round(px + x)} ${py}`).join(" "),
      );
    }
    x += letter.width + LETTER_GAP;
  }
  return parts.join(" ");
}

interface Colours {
  background: string;
  mark: string;
  word: string;
}

export function colours(lockup: Lockup, scheme: Scheme, variant: Variant): Colours {
  const light = variant === "light";
  const plain = (background: string, art: string) => ({ background, mark: art, word: art });
  switch (scheme) {
    case "bw":
      return light ? plain(BRAND.white, BRAND.black) : plain(BRAND.black, BRAND.white);
    case "monochrome":
      return light ? plain(BRAND.snow, BRAND.carbon) : plain(BRAND.carbon, BRAND.snow);
    case "primary":
      return light ? plain(BRAND.alabaster, BRAND.stone) : plain(BRAND.stone, BRAND.alabaster);
    case "secondary": {
      const background = light ? BRAND.snow : BRAND.carbon;
      if (lockup === "mark" || lockup === "logotype") return plain(background, BRAND.stone);
      return light
        ? plain(background, BRAND.carbon)
        : { background, mark: BRAND.stone, word: BRAND.snow };
    }
  }
}

interface Placement {
  x: number;
  y: number;
  scale: number;
}

/** Where the mark and the word sit inside a lockup's tight box. */
const LAYOUTS: Record<
  Lockup,
  { width: number; height: number; mark?: Placement; word?: Placement }
> = {
  mark: { width: 402, height: 402, mark: { x: 0, y: 0, scale: 1 } },
  logotype: { width: 1301, height: 235, word: { x: 0, y: 0, scale: 1 } },
  horizontal: {
    width: 1401,
    height: 269,
    mark: { x: 0, y: 0, scale: 269 / MARK_SIZE },
    word: { x: 349, y: 39.5, scale: 1052 / WORD_SIZE.width },
  },
  vertical: {
    width: 1002,
    height: 539,
    mark: { x: 352, y: 0, scale: 298 / MARK_SIZE },
    word: { x: 0, y: 358, scale: 1002 / WORD_SIZE.width },
  },
};

/** Widest the artwork may be on the 2000 x 2000 artboard. */
const ARTBOARD_WIDTH: Record<Lockup, number> = {
  mark: 800,
  logotype: 1400,
  horizontal: 1400,
  vertical: 1100,
};

export function tightSize(lockup: Lockup): { width: number; height: number } {
  const { width, height } = LAYOUTS[lockup];
  return { width, height };
}

function artwork(lockup: Lockup, c: Colours): string {
  const layout = LAYOUTS[lockup];
  const parts: string[] = [];
  const group = (p: Placement, body: string) =>
    `<g transform="translate(${round(p.x)} ${round(p.y)}) scale(${round(p.scale * 1e4) / 1e4})">${body}</g>`;
  if (layout.mark) {
    parts.push(
      group(
        layout.mark,
        `<path d="${MARK_PATH}" fill="none" stroke="${c.mark}" stroke-width="${MARK_STROKE}" stroke-linecap="round" stroke-linejoin="round"/>`,
      ),
    );
  }
  if (layout.word) {
    parts.push(
      group(
        layout.word,
        `<path d="${wordPath()}" fill="none" stroke="${c.word}" stroke-width="${WORD_STROKE}" stroke-linecap="round" stroke-linejoin="round"/>`,
      ),
    );
  }
  return parts.join("");
}

const svg = (width: number, height: number, body: string) =>
  `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="0 0 ${width} ${height}">${body}</svg>\n`;

/** The artwork cropped to itself, without background. */
export function tightSvg(lockup: Lockup, scheme: Scheme, variant: Variant): string {
  const { width, height } = LAYOUTS[lockup];
  return svg(width, height, artwork(lockup, colours(lockup, scheme, variant)));
}

/** The artwork centred on a 2000 x 2000 artboard with its background. */
export function artboardSvg(lockup: Lockup, scheme: Scheme, variant: Variant): string {
  const { width, height } = LAYOUTS[lockup];
  const c = colours(lockup, scheme, variant);
  const scale = ARTBOARD_WIDTH[lockup] / width;
  const x = round((2000 - width * scale) / 2);
  const y = round((2000 - height * scale) / 2);
  return svg(
    2000,
    2000,
    `<rect width="2000" height="2000" fill="${c.background}"/>` +
      `<g transform="translate(${x} ${y}) scale(${round(scale * 1e4) / 1e4})">${artwork(lockup, c)}</g>`,
  );
}

/** Pixel size of a lockup's PNG (the bw artboards are one pixel shorter). */
export function pngSize(scheme: Scheme): { width: number; height: number } {
  return { width: 2001, height: scheme === "bw" ? 2000 : 2001 };
}

/** The application icon: the mark in snow on a rounded carbon square, 1024 x 1024. */
export function appIconSvg(): string {
  const scale = 560 / MARK_SIZE;
  const offset = round((1024 - MARK_SIZE * scale) / 2);
  return svg(
    1024,
    1024,
    `<rect width="1024" height="1024" rx="224" fill="${BRAND.carbon}"/>` +
      `<g transform="translate(${offset} ${offset}) scale(${round(scale * 1e4) / 1e4})">` +
      `<path d="${MARK_PATH}" fill="none" stroke="${BRAND.snow}" stroke-width="${MARK_STROKE}" stroke-linecap="round" stroke-linejoin="round"/></g>`,
  );
}

export interface BrandFile {
  lockup: Lockup;
  /** Name inside the lockup's folder. */
  name: string;
}

/** Every brand image, grouped by lockup, in a stable order. */
export function brandFiles(): BrandFile[] {
  const files: BrandFile[] = [];
  for (const lockup of LOCKUPS) {
    for (const scheme of SCHEMES) {
      for (const variant of VARIANTS) {
        const base = `${scheme}-${variant}`;
        files.push(
          { lockup, name: `${base}.svg` },
          { lockup, name: `${base}.png` },
          { lockup, name: `${base}-tight.svg` },
        );
      }
    }
  }
  return files;
}

/** The brand asset list: each group's file names. */
export function manifest(): { assets: Record<Lockup, string[]> } {
  const assets = Object.fromEntries(LOCKUPS.map((l) => [l, [] as string[]])) as Record<
    Lockup,
    string[]
  >;
  for (const file of brandFiles()) assets[file.lockup].push(file.name);
  return { assets };
}
