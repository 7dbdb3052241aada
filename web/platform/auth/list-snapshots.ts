// Snapshots of list pages (items, paging, scroll position) kept in memory for a few minutes, so
// that coming back to a list starts where the user left it. Never written to storage.

export const LIST_SNAPSHOT_TTL_MS = 300_000;

const snapshots = new Map<string, { snapshot: unknown; savedAt: number }>();

export function saveListSnapshot<T>(key: string, snapshot: T): void {
  snapshots.set(key, { snapshot, savedAt: Date.now() });
}

export function readListSnapshot<T>(key: string): T | null {
  const entry = snapshots.get(key);
  if (!entry) return null;
  if (Date.now() - entry.savedAt > LIST_SNAPSHOT_TTL_MS) {
    snapshots.delete(key);
    return null;
  }
  return entry.snapshot as T;
}

export function dropListSnapshot(key: string): void {
  snapshots.delete(key);
}

export function clearListSnapshots(): void {
  snapshots.clear();
}
