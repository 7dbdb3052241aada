// The recording flow's short-lived copies of settings columns, dropped before a page writes the
// column so that the flow's next read sees the new value.
import { clearMeetingPreferenceCache } from "../../recording/meetings/meeting-preferences";
import { clearCalendarReminderPrefCache } from "../../recording/reminders/reminder-preference";
import { clearSilenceTimeoutCache } from "../../recording/silence-timeout";

export type PreferenceCache = "meeting" | "calendarReminder" | "silenceTimeout";

const CLEARERS: Record<PreferenceCache, () => void> = {
  meeting: clearMeetingPreferenceCache,
  calendarReminder: clearCalendarReminderPrefCache,
  silenceTimeout: clearSilenceTimeoutCache,
};

export function clearPreferenceCache(cache: PreferenceCache): void {
  CLEARERS[cache]();
}
