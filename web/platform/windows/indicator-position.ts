// Where the user left the recording indicator: its window's outer top-left corner in logical
// pixels. The indicator page writes it; the launcher reads it when it opens the window.
import type { Position } from "../native";

export const INDICATOR_POSITION_KEY = "velka_recording_indicator_pos_v1";

/** The stored position when it is a JSON object with numeric x and y; storage errors count as
 *  none. */
export function readIndicatorPosition(): Position | null {
  try {
    const stored: unknown = JSON.parse(window.localStorage.getItem(INDICATOR_POSITION_KEY) ?? "");
    if (typeof stored !== "object" || stored === null) return null;
    const { x, y } = stored as Record<string, unknown>;
    return typeof x === "number" && typeof y === "number" ? { x, y } : null;
  } catch {
    return null;
  }
}

/** Stores a position in logical pixels; storage errors are ignored. */
export function saveIndicatorPosition(x: number, y: number): void {
  try {
    window.localStorage.setItem(INDICATOR_POSITION_KEY, JSON.stringify({ x, y }));
  } catch {
    // A full or unavailable storage only costs the remembered place.
  }
}

/** Stores an outer position read in physical pixels as logical pixels. */
export function storeIndicatorPosition(physical: Position, scaleFactor: number): void {
  saveIndicatorPosition(Math.round(physical.x / scaleFactor), Math.round(physical.y / scaleFactor));
}
