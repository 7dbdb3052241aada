// The recording flow's short-lived copies of settings columns, dropped before a page writes the
// column so that the flow's next read sees the new value.
import { clearSilenceTimeoutCache } from "../../recording/silence-timeout";

export type PreferenceCache = "meeting" | "calendarReminder" | "silenceTimeout";

/** The clearers of each cache. The meeting and calendar-reminder caches of the recording flow are
 *  wired in here when they land (`clearMeetingPreferenceCache`, `clearCalendarReminderPrefCache`). */
export const PREFERENCE_CACHE_CLEARERS: Record<PreferenceCache, Array<() => void>> = {
  meeting: [],
  calendarReminder: [],
  silenceTimeout: [clearSilenceTimeoutCache],
};

export function clearPreferenceCache(cache: PreferenceCache): void {
  for (const clear of PREFERENCE_CACHE_CLEARERS[cache]) clear();
}
