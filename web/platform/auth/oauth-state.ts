// The state an integration's sign-in carries through the browser and back: 128 random bits in
// base 36, the word "desktop" and the provider, joined by points (the maker's web pages read the
// last two). Each state made here waits 10 minutes for its callback; a callback is acted on only
// with a waiting state of its own provider, and only once.

export const OAUTH_STATE_TTL_MS = 10 * 60 * 1000;

interface PendingState {
  provider: string;
  expiresAt: number;
}

const pending = new Map<string, PendingState>();

function randomBase36(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  let value = 0n;
  for (const byte of bytes) value = (value << 8n) | BigInt(byte);
  return value.toString(36);
}

function dropExpired(now: number): void {
  for (const [state, entry] of pending) {
    if (entry.expiresAt <= now) pending.delete(state);
  }
}

/** A fresh state for a sign-in with `provider`, registered as waiting for its callback. */
export function buildOAuthState(provider: string, now = Date.now()): string {
  dropExpired(now);
  const state = `${randomBase36()}.desktop.${provider}`;
  pending.set(state, { provider, expiresAt: now + OAUTH_STATE_TTL_MS });
  return state;
}

/** Consumes a waiting state: true once for a state made here for `provider` within 10 minutes. */
export function takeOAuthState(provider: string, state: string, now = Date.now()): boolean {
  const entry = pending.get(state);
  if (!entry) return false;
  pending.delete(state);
  return entry.provider === provider && entry.expiresAt > now;
}
