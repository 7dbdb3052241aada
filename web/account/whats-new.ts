// Whether the What's New dialog's current content has been seen on this device.

export const WHATS_NEW_VERSION = 2;
export const WHATS_NEW_SEEN_KEY = "velka_desktop_whats_new_seen_version";

/** The stored version (its leading digits), or 0 when missing, unreadable or not a number. */
export function readSeenWhatsNewVersion(): number {
  try {
    const seen = Number.parseInt(window.localStorage.getItem(WHATS_NEW_SEEN_KEY) ?? "", 10);
    return Number.isNaN(seen) ? 0 : seen;
  } catch {
    return 0;
  }
}

export function hasUnseenWhatsNew(): boolean {
  return readSeenWhatsNewVersion() < WHATS_NEW_VERSION;
}

export function markWhatsNewSeen(): void {
  try {
    window.localStorage.setItem(WHATS_NEW_SEEN_KEY, String(WHATS_NEW_VERSION));
  } catch {
    // Unseen again next time; nothing else is lost.
  }
}
