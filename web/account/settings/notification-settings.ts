// The notification settings: five columns of the settings row with their defaults, the silence
// timeout's choices, and which recording-flow cache each change drops.
import type { PreferenceCache } from "./preference-caches";
import { storedFlag, type StoredRow } from "./use-settings-row";

export interface NotificationSettings {
  [column: string]: boolean | number;
  notify_calendar_events_desktop: boolean;
  notify_tasks: boolean;
  notify_meeting_start: boolean;
  auto_stop_on_meeting_end: boolean;
  silence_timeout_min: number;
}

export const NOTIFICATION_DEFAULTS: Readonly<NotificationSettings> = Object.freeze({
  notify_calendar_events_desktop: false,
  notify_tasks: true,
  notify_meeting_start: true,
  auto_stop_on_meeting_end: true,
  silence_timeout_min: 10,
});

export const NOTIFICATION_COLUMNS = Object.keys(NOTIFICATION_DEFAULTS).join(", ");

export const SILENCE_TIMEOUT_CHOICES = [0, 5, 10, 15] as const;

export function normalizeSilenceTimeout(value: unknown): number {
  return typeof value === "number" && (SILENCE_TIMEOUT_CHOICES as readonly number[]).includes(value)
    ? value
    : NOTIFICATION_DEFAULTS.silence_timeout_min;
}

/** "Off" for 0, else "{{min}} min", through `t`. */
export function formatSilenceTimeout(
  minutes: number,
  t: (key: string, options?: Record<string, unknown>) => string,
): string {
  return minutes === 0 ? t("Off") : t("{{min}} min", { min: minutes });
}

export function notificationSettingsFrom(row: StoredRow): NotificationSettings {
  const flag = (column: keyof NotificationSettings & string) =>
    storedFlag(row, column, NOTIFICATION_DEFAULTS[column] as boolean);
  return {
    notify_calendar_events_desktop: flag("notify_calendar_events_desktop"),
    notify_tasks: flag("notify_tasks"),
    notify_meeting_start: flag("notify_meeting_start"),
    auto_stop_on_meeting_end: flag("auto_stop_on_meeting_end"),
    silence_timeout_min: normalizeSilenceTimeout(row?.silence_timeout_min),
  };
}

export const CACHE_OF_COLUMN: Partial<Record<keyof NotificationSettings, PreferenceCache>> = {
  notify_calendar_events_desktop: "calendarReminder",
  notify_meeting_start: "meeting",
  auto_stop_on_meeting_end: "meeting",
  silence_timeout_min: "silenceTimeout",
};
