// The meetings already reminded of, in local storage: event id -> the start it was reminded for
// and when. A meeting moved to another start counts as not reminded.
export const NOTIFIED_STORE_KEY = "velka_desktop_calendar_notified_v2";
const OLD_NOTIFIED_STORE_KEY = "velka_desktop_calendar_notified_v1";
export const NOTIFIED_MAX_ENTRIES = 200;
export const NOTIFIED_MAX_AGE_MS = 48 * 60 * 60 * 1000;

export interface NotifiedEntry {
  startIso: string;
  ts: number;
}

type NotifiedStore = Record<string, NotifiedEntry>;

function isEntry(value: unknown): value is NotifiedEntry {
  if (typeof value !== "object" || value === null) return false;
  const entry = value as Record<string, unknown>;
  return typeof entry.startIso === "string" && typeof entry.ts === "number";
}

/** The stored entries that are well formed; anything unreadable loads as an empty store. */
function load(): NotifiedStore {
  try {
    try {
      window.localStorage.removeItem(OLD_NOTIFIED_STORE_KEY);
    } catch {
      // The old key stays; it is never read.
    }
    const text = window.localStorage.getItem(NOTIFIED_STORE_KEY);
    if (text === null) return {};
    const parsed: unknown = JSON.parse(text);
    if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return {};
    return Object.fromEntries(Object.entries(parsed).filter(([, value]) => isEntry(value)));
  } catch {
    return {};
  }
}

function save(store: NotifiedStore): void {
  window.localStorage.setItem(NOTIFIED_STORE_KEY, JSON.stringify(store));
}

/** Drops the entries older than 48 hours; writes only when one was dropped. */
export function pruneNotified(now: number): void {
  const store = load();
  const stale = Object.keys(store).filter((id) => now - store[id].ts > NOTIFIED_MAX_AGE_MS);
  if (stale.length === 0) return;
  for (const id of stale) delete store[id];
  save(store);
}

export function wasNotified(id: string, startIso: string): boolean {
  const store = load();
  return Object.hasOwn(store, id) && store[id].startIso === startIso;
}

/** Marks the meeting reminded for `startIso`; beyond 200 entries the oldest go. */
export function markNotified(id: string, startIso: string): void {
  const store = load();
  store[id] = { startIso, ts: Date.now() };
  const ids = Object.keys(store);
  if (ids.length > NOTIFIED_MAX_ENTRIES) {
    ids.sort((a, b) => store[a].ts - store[b].ts);
    for (const old of ids.slice(0, ids.length - NOTIFIED_MAX_ENTRIES)) delete store[old];
  }
  save(store);
}
