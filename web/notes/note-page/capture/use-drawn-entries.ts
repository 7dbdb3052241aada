// The transcript drawn a part at a time: its first entries with the tab's first paint, then more
// after each frame until all are there, so that a long transcript shows at once and fills in.
import { useCallback, useEffect, useState } from "react";

/** More than the tallest window's first screen holds. */
export const FIRST_ENTRIES = 40;
/** The entries added after each frame. */
const MORE_ENTRIES = 150;

export interface DrawnEntries {
  /** How many entries are drawn, from the first. */
  drawn: number;
  /** Draws the entries through `position` at once. */
  drawThrough: (position: number) => void;
}

/** The entries of `total` drawn so far, always through position `through` (the playing one). */
export function useDrawnEntries(total: number, through: number | null): DrawnEntries {
  const [count, setCount] = useState(FIRST_ENTRIES);
  useEffect(() => {
    if (count >= total) return;
    const frame = requestAnimationFrame(() => setCount((current) => current + MORE_ENTRIES));
    return () => cancelAnimationFrame(frame);
  }, [count, total]);
  const drawThrough = useCallback(
    (position: number) => setCount((current) => Math.max(current, position + 1)),
    [],
  );
  const needed = through === null ? 0 : through + 1;
  return { drawn: Math.min(total, Math.max(count, needed)), drawThrough };
}
