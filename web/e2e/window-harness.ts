// What the stand-in build's page scripts need to look at a page the way its user sees it: moving
// between pages, the characters the engine draws without a glyph, images that failed, the main
// window's size and screen position, and the recording indicator's launcher.
import { getCurrentWindow, windowByLabel, type Position } from "../platform/native";
import { RECORDING_INDICATOR_LABEL } from "../platform/windows/overlay-events";
import { showRecordingIndicator } from "../recording/overlay-launchers";

export { showRecordingIndicator };

/** A character no font has (unassigned in Unicode): the engine draws its missing-glyph mark. */
export const LACKING = "\u0378";
/** Another one, to show that every missing character draws the same mark. */
const LACKING_TOO = "\u0379";
const CELL = 48;

/** Goes to `path` inside the app, as a link would. */
export function go(path: string): void {
  history.pushState(null, "", path);
  dispatchEvent(new PopStateEvent("popstate"));
}

/** The ink of `character` drawn in `font` on a small canvas: "1" per inked pixel, "0" else. */
function ink(font: string, character: string): string {
  const canvas = document.createElement("canvas");
  canvas.width = CELL;
  canvas.height = CELL;
  const context = canvas.getContext("2d")!;
  context.font = font;
  context.fillStyle = "#000";
  context.fillText(character, 4, CELL - 12);
  const { data } = context.getImageData(0, 0, CELL, CELL);
  let bits = "";
  for (let alpha = 3; alpha < data.length; alpha += 4) bits += data[alpha] > 127 ? "1" : "0";
  return bits;
}

/** Letters, digits, punctuation and symbols: the characters that draw ink of their own. */
const DRAWN = /[\p{L}\p{N}\p{P}\p{S}]/u;

function shown(element: Element): boolean {
  return element.getClientRects().length > 0 && getComputedStyle(element).visibility !== "hidden";
}

export interface GlyphCheck {
  /** The characters of the shown text drawn as the missing-glyph mark, or drawn blank. */
  missing: string[];
  /** How many distinct characters were drawn. */
  checked: number;
  /** Whether two different missing characters draw the same mark in every font of the page:
   *  what makes the comparison a test. */
  markIsShared: boolean;
}

/** Draws every distinct character of the page's shown text in the font it is shown in and
 *  compares it with the mark of a character no font has. */
export function checkGlyphs(root: Element = document.body): GlyphCheck {
  const byFont = new Map<string, Set<string>>();
  const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const element = node.parentElement;
    if (!element || !shown(element)) continue;
    const style = getComputedStyle(element);
    const font = `${style.fontStyle} ${style.fontWeight} 32px ${style.fontFamily}`;
    const characters = byFont.get(font) ?? new Set<string>();
    for (const character of node.textContent ?? "") {
      if (DRAWN.test(character)) characters.add(character);
    }
    byFont.set(font, characters);
  }
  const missing = new Set<string>();
  let checked = 0;
  let markIsShared = true;
  for (const [font, characters] of byFont) {
    const mark = ink(font, LACKING);
    markIsShared &&= mark === ink(font, LACKING_TOO);
    for (const character of characters) {
      checked += 1;
      const drawn = ink(font, character);
      if (drawn === mark || !drawn.includes("1")) missing.add(character);
    }
  }
  return { missing: [...missing], checked, markIsShared };
}

/** The addresses of the page's shown images that finished loading without a picture. */
export function brokenImages(): string[] {
  return [...document.querySelectorAll("img")]
    .filter((image) => image.complete && image.naturalWidth === 0)
    .map((image) => image.src);
}

/** Gives the main window the size of its page tests (logical pixels). */
export async function sizeMainWindow(width: number, height: number): Promise<void> {
  await getCurrentWindow().setSize({ width, height });
}

/** Where the page's point (x, y) (CSS pixels) lies on the screen, in physical pixels. */
export async function onScreen(x: number, y: number): Promise<Position> {
  const window = getCurrentWindow();
  const [origin, scale] = await Promise.all([window.outerPosition(), window.scaleFactor()]);
  return { x: Math.round(origin.x + x * scale), y: Math.round(origin.y + y * scale) };
}

/** The recording indicator's window position and the main window's, physical pixels. */
export async function windowPositions(): Promise<{ main: Position; indicator: Position }> {
  const [main, indicator] = await Promise.all([
    getCurrentWindow().outerPosition(),
    windowByLabel(RECORDING_INDICATOR_LABEL).outerPosition(),
  ]);
  return { main, indicator };
}
