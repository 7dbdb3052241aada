// The transcript drawn a part at a time: its first entries with the tab's first paint, then more
// after each frame's paint until all are there, so that a long transcript shows at once and fills
// in. Each batch holds as many entries as the last one's cost says fit in a short task.
import { useCallback, useEffect, useRef, useState } from "react";
import { flushSync } from "react-dom";

/** More than the tallest window's first screen holds. */
export const FIRST_ENTRIES = 40;
/** The entries added at the first frame, before their cost is known. */
export const FIRST_BATCH = 50;
/** What drawing one batch may take: well inside a frame, leaving room for its layout. */
export const BATCH_BUDGET_MS = 10;
export const MIN_BATCH = 10;
export const MAX_BATCH = 200;

/** The size of the next batch: as many entries as fit in the budget at the last batch's cost
 *  per entry, within [MIN_BATCH, MAX_BATCH]. */
export function nextBatchSize(lastSize: number, lastMs: number): number {
  const perEntry = lastMs / Math.max(1, lastSize);
  if (!(perEntry > 0)) return MAX_BATCH;
  return Math.max(MIN_BATCH, Math.min(MAX_BATCH, Math.floor(BATCH_BUDGET_MS / perEntry)));
}

export interface DrawnEntries {
  /** How many entries are drawn, from the first. */
  drawn: number;
  /** Draws the entries through `position` at once. */
  drawThrough: (position: number) => void;
}

/** The entries of `total` drawn so far, always through position `through` (the playing one). */
export function useDrawnEntries(total: number, through: number | null): DrawnEntries {
  const [count, setCount] = useState(FIRST_ENTRIES);
  const batchSize = useRef(FIRST_BATCH);
  useEffect(() => {
    if (count >= total) return;
    // In a task of its own after the frame's paint: drawn at once, so that its cost is measured
    // alone.
    let task: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      task = setTimeout(() => {
        const began = performance.now();
        const size = batchSize.current;
        flushSync(() => setCount((current) => current + size));
        batchSize.current = nextBatchSize(size, performance.now() - began);
      });
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(task);
    };
  }, [count, total]);
  const drawThrough = useCallback(
    (position: number) => setCount((current) => Math.max(current, position + 1)),
    [],
  );
  const needed = through === null ? 0 : through + 1;
  return { drawn: Math.min(total, Math.max(count, needed)), drawThrough };
}
