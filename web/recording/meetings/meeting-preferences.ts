// The four meeting switches of the user's settings row, read through a 30-second page cache.
// A read never fails: a missing user, row or boolean, or any error, gives the switch's fallback.
import { serviceClient } from "../../platform/service/client";

export type MeetingSwitch =
  | "notify_meeting_start"
  | "auto_record_on_meeting_start"
  | "auto_stop_on_meeting_end"
  | "auto_stop_immediately_on_meeting_end";

export const MEETING_PREF_CACHE_MS = 30_000;

const cache = new Map<MeetingSwitch, { value: boolean; ts: number }>();

async function readSwitch(column: MeetingSwitch, fallback: boolean): Promise<boolean> {
  try {
    const { data } = await serviceClient.auth.getUser();
    const user = data.user;
    if (!user) return fallback;
    const { data: row } = await serviceClient
      .from("user_settings")
      .select(column)
      .eq("user_id", user.id)
      .maybeSingle<Record<MeetingSwitch, unknown>>();
    const value = row?.[column];
    return typeof value === "boolean" ? value : fallback;
  } catch {
    return fallback;
  }
}

export async function getMeetingPreference(
  column: MeetingSwitch,
  fallback: boolean,
): Promise<boolean> {
  const now = Date.now();
  const cached = cache.get(column);
  if (cached && now - cached.ts < MEETING_PREF_CACHE_MS) return cached.value;
  const value = await readSwitch(column, fallback);
  cache.set(column, { value, ts: now });
  return value;
}

/** Forgets every cached switch; pages call it just before writing one of them. */
export function clearMeetingPreferenceCache(): void {
  cache.clear();
}

export const shouldPromptOnMeetingStart = () => getMeetingPreference("notify_meeting_start", true);
export const shouldAutoRecordOnMeetingStart = () =>
  getMeetingPreference("auto_record_on_meeting_start", false);
export const shouldCountdownOnMeetingEnd = () =>
  getMeetingPreference("auto_stop_on_meeting_end", true);
export const shouldStopImmediatelyOnMeetingEnd = () =>
  getMeetingPreference("auto_stop_immediately_on_meeting_end", false);
