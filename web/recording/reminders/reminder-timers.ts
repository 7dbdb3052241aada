// The armed meeting reminders: one timer per upcoming meeting, firing its toast 10 s before the
// start unless the meeting was already reminded of for that start.
import type { CalendarEvent } from "../../account/calendar-event";
import { isDesktopRuntime } from "../../platform/windows/desktop-runtime";
import { spawnMeetingToast } from "../overlay-launchers";
import { markNotified, wasNotified } from "./notified-store";
import { isCalendarReminderEnabled } from "./reminder-preference";

export const REMINDER_LOOKAHEAD_SEC = 90;
export const REMINDER_LATE_LIMIT_SEC = 5;
export const REMINDER_LEAD_SEC = 10;
/** A detected meeting this close to an armed reminder's start leaves the prompt to the reminder. */
const IMMINENT_WINDOW_MS = 60_000;

const reminderTimers = new Map<
  string,
  { timer: ReturnType<typeof setTimeout>; startIso: string }
>();

function cancel(id: string): void {
  const armed = reminderTimers.get(id);
  if (!armed) return;
  clearTimeout(armed.timer);
  reminderTimers.delete(id);
}

export function spawnMeetingToastForEvent(event: CalendarEvent): Promise<void> {
  return spawnMeetingToast({
    id: event.id,
    title: event.title || "Meeting",
    startIso: event.start_time,
    ...(event.conference_url ? { joinUrl: event.conference_url } : {}),
  });
}

async function remind(event: CalendarEvent, startIso: string): Promise<void> {
  if (!(await isCalendarReminderEnabled())) {
    markNotified(event.id, startIso);
    return;
  }
  try {
    await spawnMeetingToastForEvent(event);
  } catch (error) {
    console.error("[MeetingToast] spawn failed:", error);
    return;
  }
  markNotified(event.id, startIso);
}

function fire(event: CalendarEvent, startIso: string, isRecording: () => boolean): void {
  reminderTimers.delete(event.id);
  if (wasNotified(event.id, startIso) || isRecording()) return;
  void remind(event, startIso);
}

/** Arms, keeps, re-arms or cancels the reminder of every event against the current time.
 *  `isRecording` is asked when a timer fires. */
export function scheduleMeetingReminders(
  events: readonly CalendarEvent[],
  isRecording: () => boolean,
): void {
  if (!isDesktopRuntime()) return;
  const now = Date.now();
  const seen = new Set<string>();
  for (const event of events) {
    if (event.all_day) continue;
    seen.add(event.id);
    if (wasNotified(event.id, event.start_time)) {
      cancel(event.id);
      continue;
    }
    const secondsUntilStart = (Date.parse(event.start_time) - now) / 1000;
    if (
      !(secondsUntilStart >= -REMINDER_LATE_LIMIT_SEC) ||
      secondsUntilStart > REMINDER_LOOKAHEAD_SEC
    ) {
      cancel(event.id);
      continue;
    }
    const armed = reminderTimers.get(event.id);
    if (armed?.startIso === event.start_time) continue;
    cancel(event.id);
    const startIso = event.start_time;
    const delayMs = Math.max(0, (secondsUntilStart - REMINDER_LEAD_SEC) * 1000);
    const timer = setTimeout(() => fire(event, startIso, isRecording), delayMs);
    reminderTimers.set(event.id, { timer, startIso });
  }
  for (const id of [...reminderTimers.keys()]) if (!seen.has(id)) cancel(id);
}

/** True when an armed reminder's meeting starts less than a minute before or after `now`. */
export function isCalendarPopupImminent(now = Date.now()): boolean {
  for (const { startIso } of reminderTimers.values()) {
    const start = Date.parse(startIso);
    if (Number.isFinite(start) && Math.abs(start - now) < IMMINENT_WINDOW_MS) return true;
  }
  return false;
}
