// The calendar reminder switch of the user's settings row, cached for 30 seconds.
import { getCurrentUser, serviceClient } from "../../platform/service/client";

export const REMINDER_PREF_CACHE_MS = 30_000;

let cached: { value: boolean; ts: number } | null = null;

/** The switch; false without a signed-in user, a row or a value, and on any error. */
export async function isCalendarReminderEnabled(): Promise<boolean> {
  const now = Date.now();
  if (cached && now - cached.ts < REMINDER_PREF_CACHE_MS) return cached.value;
  try {
    const user = await getCurrentUser();
    let value = false;
    if (user) {
      const { data } = await serviceClient
        .from("user_settings")
        .select("notify_calendar_events_desktop")
        .eq("user_id", user.id)
        .maybeSingle<{ notify_calendar_events_desktop: unknown }>();
      value = data?.notify_calendar_events_desktop === true;
    }
    cached = { value, ts: now };
    return value;
  } catch {
    return false;
  }
}

/** Forgets the cached switch; the notifications page calls it before writing the switch. */
export function clearCalendarReminderPrefCache(): void {
  cached = null;
}
