// The auto-start nudge's two local-storage keys: how many meetings the user started by hand from a
// meeting toast, and whether the nudge was handled. Every change is announced on the window.
export const MANUAL_START_COUNT_KEY = "velka_desktop_meeting_manual_start_count";
export const NUDGE_HANDLED_KEY = "velka_desktop_auto_start_nudge_handled";
export const AUTO_START_NUDGE_CHANGED_EVENT = "velka:auto-start-nudge-changed";
export const AUTO_START_NUDGE_THRESHOLD = 2;

function read(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

function write(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // The count then reads as before; the nudge check runs again on the next change.
  }
}

function announce(): void {
  try {
    window.dispatchEvent(new Event(AUTO_START_NUDGE_CHANGED_EVENT));
  } catch {
    // Nobody hears this change; the card checks again when it mounts.
  }
}

function isHandled(): boolean {
  return read(NUDGE_HANDLED_KEY) === "1";
}

function storedCount(): number {
  const text = read(MANUAL_START_COUNT_KEY);
  if (text === null || !/^\s*[+-]?\d+\s*$/.test(text)) return 0;
  const count = Number.parseInt(text, 10);
  return count >= 0 ? count : 0;
}

/** Counts a successful start asked for by a meeting toast; once handled, the count stays. */
export function countManualMeetingStart(): number {
  const count = storedCount();
  if (isHandled()) return count;
  write(MANUAL_START_COUNT_KEY, String(count + 1));
  announce();
  return count + 1;
}

export function shouldOfferAutoStartNudge(): boolean {
  return !isHandled() && storedCount() >= AUTO_START_NUDGE_THRESHOLD;
}

export function markAutoStartNudgeHandled(): void {
  write(NUDGE_HANDLED_KEY, "1");
  announce();
}
