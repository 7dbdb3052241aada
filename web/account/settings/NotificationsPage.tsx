// "/settings/notifications": which prompts and reminders the app may show, and how long a silent
// recording runs before it stops by itself.
import { useTranslation } from "react-i18next";
import { ContentSpinner } from "../../platform/ui/Spinner";
import { ToggleSwitch } from "../assistant/ToggleSwitch";
import { SubpageFrame, SubpageHeader } from "../shared/SubpageHeader";
import {
  CACHE_OF_COLUMN,
  formatSilenceTimeout,
  NOTIFICATION_COLUMNS,
  notificationSettingsFrom,
  SILENCE_TIMEOUT_CHOICES,
  type NotificationSettings,
} from "./notification-settings";
import { clearPreferenceCache } from "./preference-caches";
import { SegmentedChoice, SettingRow, SettingsSection } from "./setting-cards";
import { useSettingsRow } from "./use-settings-row";

type SwitchColumn = Exclude<keyof NotificationSettings & string, "silence_timeout_min">;

const SECTIONS: Array<{ title: string; rows: Array<[SwitchColumn, string, string]> }> = [
  {
    title: "Reminders",
    rows: [
      [
        "notify_calendar_events_desktop",
        "Calendar event reminders",
        "Show a popup ~10 seconds before each meeting starts so you can record it in one click.",
      ],
      [
        "notify_tasks",
        "Action item reminders",
        "Push reminders for the tasks Velka finds in your recordings, sent to your phone when they're due.",
      ],
    ],
  },
  {
    title: "Meetings",
    rows: [
      [
        "notify_meeting_start",
        "Prompt me when a meeting starts",
        "Show a popup when Velka detects a video call running (Zoom, Teams, Meet…) so you can start a note in one click.",
      ],
      [
        "auto_stop_on_meeting_end",
        "Prompt me when a meeting ends",
        "When the call ends, show a 10-second notification so you can keep recording or stop — even if Velka is in the background.",
      ],
    ],
  },
];

export function NotificationsPage() {
  const { t } = useTranslation();
  const { loading, values, save } = useSettingsRow(NOTIFICATION_COLUMNS, notificationSettingsFrom);

  const change = (column: keyof NotificationSettings & string, value: boolean | number) => {
    const cache = CACHE_OF_COLUMN[column];
    if (cache) clearPreferenceCache(cache);
    void save({ [column]: value });
  };

  if (loading) {
    return (
      <div data-page="NotificationsPage" className="flex flex-1">
        <ContentSpinner />
      </div>
    );
  }
  return (
    <SubpageFrame page="NotificationsPage">
      <SubpageHeader
        title={t("Notifications")}
        intro={t("Decide what Velka can interrupt you for on your computer.")}
      />
      {SECTIONS.map((section) => (
        <SettingsSection key={section.title} title={t(section.title)}>
          {section.rows.map(([column, title, line]) => (
            <SettingRow key={column} title={t(title)} line={t(line)}>
              <ToggleSwitch
                label={t(title)}
                checked={values[column] as boolean}
                onChange={(next) => change(column, next)}
              />
            </SettingRow>
          ))}
          {section.title === "Meetings" && (
            <SettingRow
              title={t("Silence timeout")}
              line={t(
                "Stop recording automatically after this much silence. Set to Off to keep recording until you manually stop.",
              )}
              wrap
            >
              <SegmentedChoice
                label={t("Silence timeout in minutes")}
                options={SILENCE_TIMEOUT_CHOICES.map(
                  (minutes) => [minutes, formatSilenceTimeout(minutes, t)] as const,
                )}
                value={values.silence_timeout_min}
                onChange={(minutes) => change("silence_timeout_min", minutes)}
              />
            </SettingRow>
          )}
        </SettingsSection>
      ))}
      <div className="rounded-xl border border-dashed border-border p-4">
        <p className="text-sm font-medium">{t("Daily reminders & product updates")}</p>
        <p className="text-sm text-foreground-secondary">
          {t(
            "Push notifications like the daily capture nudge and product announcements are configured in the Velka mobile app.",
          )}
        </p>
      </div>
    </SubpageFrame>
  );
}
