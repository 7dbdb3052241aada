// The signed-in user's settings row read as a `UserSettings` record; a missing row, a missing
// value or a failed read gives the defaults.
import {
  writeSettingsRow,
  type SettingsColumns,
  type SettingsWriteResult,
} from "../platform/providers/settings-row";
import { getCurrentUser, serviceClient } from "../platform/service";

export const AUDIO_STORAGE_MODES = ["cloud_and_local", "cloud_only", "local_only", "none"] as const;
export type AudioStorageMode = (typeof AUDIO_STORAGE_MODES)[number];

export interface UserSettings {
  autoTranscribe: boolean;
  audioStorageMode: AudioStorageMode;
  displayName: string | null;
  username: string | null;
  chatModel: string;
  summaryModel: string;
  summaryLanguage: string;
  systemLanguage: string;
  defaultTaskProvider: string | null;
  vocabulary: string | null;
  autoShareMeetingNotes: boolean;
  brimwatchEnabled: boolean;
}

export const DEFAULT_USER_SETTINGS: Readonly<UserSettings> = Object.freeze({
  autoTranscribe: true,
  audioStorageMode: "cloud_and_local",
  displayName: null,
  username: null,
  chatModel: "auto",
  summaryModel: "auto",
  summaryLanguage: "Auto",
  systemLanguage: "system",
  defaultTaskProvider: null,
  vocabulary: null,
  autoShareMeetingNotes: false,
  brimwatchEnabled: false,
});

const COLUMNS =
  "auto_transcribe, audio_storage_mode, display_name, username, chat_model, summary_model, summary_language, system_language, default_task_provider, vocabulary, auto_share_meeting_notes, brimwatch_enabled";

type SettingsRow = Record<string, unknown>;

function isAudioStorageMode(value: unknown): value is AudioStorageMode {
  return (AUDIO_STORAGE_MODES as readonly unknown[]).includes(value);
}

/** A missing value (null or absent) falls back; an empty text stays. */
function present<T>(value: unknown, fallback: T): T {
  return value === null || value === undefined ? fallback : (value as T);
}

/** An empty value (null, absent or empty text) falls back. */
function nonEmpty(value: unknown, fallback: string): string {
  return typeof value === "string" && value !== "" ? value : fallback;
}

function fromRow(row: SettingsRow): UserSettings {
  const defaults = DEFAULT_USER_SETTINGS;
  return {
    autoTranscribe: present(row.auto_transcribe, defaults.autoTranscribe),
    audioStorageMode: isAudioStorageMode(row.audio_storage_mode)
      ? row.audio_storage_mode
      : defaults.audioStorageMode,
    displayName: present(row.display_name, defaults.displayName),
    username: present(row.username, defaults.username),
    chatModel: nonEmpty(row.chat_model, defaults.chatModel),
    summaryModel: nonEmpty(row.summary_model, defaults.summaryModel),
    summaryLanguage: nonEmpty(row.summary_language, defaults.summaryLanguage),
    systemLanguage: nonEmpty(row.system_language, defaults.systemLanguage),
    defaultTaskProvider: present(row.default_task_provider, defaults.defaultTaskProvider),
    vocabulary: present(row.vocabulary, defaults.vocabulary),
    autoShareMeetingNotes: present(row.auto_share_meeting_notes, defaults.autoShareMeetingNotes),
    brimwatchEnabled: present(row.brimwatch_enabled, defaults.brimwatchEnabled),
  };
}

export async function getUserSettings(): Promise<UserSettings> {
  const user = await getCurrentUser();
  if (!user) return { ...DEFAULT_USER_SETTINGS };
  const { data, error } = await serviceClient
    .from("user_settings")
    .select(COLUMNS)
    .eq("user_id", user.id)
    .maybeSingle<SettingsRow>();
  if (error) {
    console.warn("[user-settings] getUserSettings failed:", error.message);
    return { ...DEFAULT_USER_SETTINGS };
  }
  return data ? fromRow(data) : { ...DEFAULT_USER_SETTINGS };
}

/** The signed-in user's storage mode; "cloud_and_local" when it cannot be told. Never rejects. */
export async function getAudioStorageMode(): Promise<AudioStorageMode> {
  try {
    const user = await getCurrentUser();
    if (!user) return DEFAULT_USER_SETTINGS.audioStorageMode;
    const { data } = await serviceClient
      .from("user_settings")
      .select("audio_storage_mode")
      .eq("user_id", user.id)
      .maybeSingle<SettingsRow>();
    const mode = data?.audio_storage_mode;
    return isAudioStorageMode(mode) ? mode : DEFAULT_USER_SETTINGS.audioStorageMode;
  } catch (error) {
    console.warn("[user-settings] getAudioStorageMode failed:", error);
    return DEFAULT_USER_SETTINGS.audioStorageMode;
  }
}

/** Whether the device keeps its recording after a successful upload in `mode`. */
export function keepsLocalCopy(mode: AudioStorageMode): boolean {
  return mode === "cloud_and_local" || mode === "local_only";
}

/** Whether no audio stays in the cloud in `mode`; automatic transcription is then required. */
export function isDeviceOnlyMode(mode: AudioStorageMode): boolean {
  return mode === "local_only" || mode === "none";
}

const COLUMN_OF: Record<keyof UserSettings, string> = {
  autoTranscribe: "auto_transcribe",
  audioStorageMode: "audio_storage_mode",
  displayName: "display_name",
  username: "username",
  chatModel: "chat_model",
  summaryModel: "summary_model",
  summaryLanguage: "summary_language",
  systemLanguage: "system_language",
  defaultTaskProvider: "default_task_provider",
  vocabulary: "vocabulary",
  autoShareMeetingNotes: "auto_share_meeting_notes",
  brimwatchEnabled: "brimwatch_enabled",
};

/** The columns a patch writes: every key that is present, null included. */
export function settingsPatchColumns(patch: Partial<UserSettings>): SettingsColumns {
  const columns: SettingsColumns = {};
  for (const key of Object.keys(COLUMN_OF) as Array<keyof UserSettings>) {
    const value = patch[key];
    if (value !== undefined) columns[COLUMN_OF[key]] = value;
  }
  return columns;
}

/** Writes the patch's columns (absent keys stay as stored). Never rejects for a service error. */
export async function updateUserSettings(
  patch: Partial<UserSettings>,
): Promise<SettingsWriteResult> {
  const user = await getCurrentUser();
  if (!user) return { error: { message: "Not authenticated" } };
  return writeSettingsRow(user.id, settingsPatchColumns(patch));
}
