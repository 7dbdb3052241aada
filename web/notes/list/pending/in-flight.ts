// The pending recordings whose upload runs from the notes list, each with its progress (a fraction
// from 0 to 1). Kept for the page's life, so that a list shown again still knows its uploads.
import { useSyncExternalStore } from "react";

type Progress = ReadonlyMap<string, number>;

let current: Progress = new Map();
const listeners = new Set<() => void>();

function publish(next: Map<string, number>): void {
  current = next;
  for (const listener of listeners) listener();
}

export const pendingUploadsInFlight = {
  has: (rowId: string) => current.has(rowId),
  start(rowId: string): void {
    publish(new Map(current).set(rowId, 0));
  },
  setProgress(rowId: string, fraction: number): void {
    if (current.has(rowId)) publish(new Map(current).set(rowId, fraction));
  },
  finish(rowId: string): void {
    const next = new Map(current);
    next.delete(rowId);
    publish(next);
  },
  subscribe(listener: () => void): () => void {
    listeners.add(listener);
    return () => listeners.delete(listener);
  },
  getSnapshot: (): Progress => current,
};

/** The uploads under way, by row id, with their progress; renders again on every change. */
export function usePendingUploadsInFlight(): Progress {
  return useSyncExternalStore(
    pendingUploadsInFlight.subscribe,
    pendingUploadsInFlight.getSnapshot,
    pendingUploadsInFlight.getSnapshot,
  );
}
