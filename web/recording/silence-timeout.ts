// The user's silence timeout: how many minutes of silence stop a take (0: never), read from the
// user's settings row through a cache that the settings page clears before it writes.
import { getCurrentUser, serviceClient } from "../platform/service";

export const SILENCE_TIMEOUT_DEFAULT_MIN = 10;
export const SILENCE_TIMEOUT_CACHE_MS = 60_000;
const ALLOWED_MINUTES = [0, 5, 10, 15];

let cached: { minutes: number; fetchedAt: number } | null = null;

/** The timeout in minutes (0 = off); 10 when it cannot be read. Never rejects. */
export async function getSilenceTimeoutMinutes(): Promise<number> {
  if (cached && Date.now() - cached.fetchedAt < SILENCE_TIMEOUT_CACHE_MS) return cached.minutes;
  try {
    const user = await getCurrentUser();
    let minutes = SILENCE_TIMEOUT_DEFAULT_MIN;
    if (user) {
      const { data, error } = await serviceClient
        .from("user_settings")
        .select("silence_timeout_min")
        .eq("user_id", user.id)
        .maybeSingle<{ silence_timeout_min: unknown }>();
      if (error) throw error;
      const value = data?.silence_timeout_min;
      if (typeof value === "number" && ALLOWED_MINUTES.includes(value)) minutes = value;
    }
    cached = { minutes, fetchedAt: Date.now() };
    return minutes;
  } catch {
    return SILENCE_TIMEOUT_DEFAULT_MIN;
  }
}

/** Forgets the cached timeout, so that the next read asks the service. */
export function clearSilenceTimeoutCache(): void {
  cached = null;
}
