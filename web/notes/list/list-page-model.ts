// The notes list page's rules that need no drawing: the status pills, the selection header's
// "All"/"Deselect", the upcoming meeting cards' timing and texts, and the task chip's label.
import type { CalendarEvent } from "../../account/calendar-event";
import type { StatusCounts } from "./feed-model";
import { FEED_STATUSES, type FeedStatusKey } from "./feed-types";
import { formatDate, pillCount } from "./note-format";

export interface StatusPill {
  key: FeedStatusKey;
  label: string;
  color: string;
  /** "99+" above 99. */
  text: string;
  /** The label, " · " and the exact count. */
  tooltip: string;
  pressed: boolean;
}

/** One pill per status whose count is above 0, in the statuses' order; none when all are 0. */
export function statusPills(
  counts: StatusCounts,
  statusFilter: FeedStatusKey | null,
): StatusPill[] {
  return FEED_STATUSES.filter(({ key }) => counts[key] > 0).map(({ key, label, color }) => ({
    key,
    label,
    color,
    text: pillCount(counts[key]),
    tooltip: `${label} · ${counts[key]}`,
    pressed: key === statusFilter,
  }));
}

/** Only the sizes are compared: a selection as large as the visible list offers "Deselect". */
export const allSelected = (selectionSize: number, visibleCount: number) =>
  visibleCount > 0 && selectionSize === visibleCount;

/** "All" selects exactly the visible notes; "Deselect" (equal sizes) empties the selection. */
export function toggleAllSelection(
  selection: ReadonlySet<string>,
  visibleIds: readonly string[],
): Set<string> {
  return selection.size === visibleIds.length ? new Set() : new Set(visibleIds);
}

export type MeetingBadge = { kind: "soon"; minutes: number } | { kind: "now" } | null;

/** Minutes to the start, rounded: 1 to 15 is "soon", a started meeting not yet ended is "now". */
export function meetingBadge(
  event: Pick<CalendarEvent, "start_time" | "end_time">,
  now: Date,
): MeetingBadge {
  const minutes = Math.round((Date.parse(event.start_time) - now.getTime()) / 60_000);
  if (minutes > 0 && minutes <= 15) return { kind: "soon", minutes };
  if (minutes <= 0 && Date.parse(event.end_time) > now.getTime()) return { kind: "now" };
  return null;
}

const localMidnight = (date: Date) =>
  new Date(date.getFullYear(), date.getMonth(), date.getDate()).getTime();

/** "Today", "Tomorrow", else the short weekday, short month and day in the user's locale. */
export function meetingDay(start: Date, now: Date, locale?: string): string {
  const days = Math.round((localMidnight(start) - localMidnight(now)) / 86_400_000);
  if (days === 0) return "Today";
  if (days === 1) return "Tomorrow";
  return formatDate(start, { weekday: "short", month: "short", day: "numeric" }, locale);
}

/** "All day", else the start and end times joined by " – ". */
export function meetingTimes(
  event: Pick<CalendarEvent, "start_time" | "end_time" | "all_day">,
  locale?: string,
): string {
  if (event.all_day) return "All day";
  const time = (value: string) =>
    formatDate(new Date(value), { hour: "numeric", minute: "2-digit" }, locale);
  return `${time(event.start_time)} – ${time(event.end_time)}`;
}

/** The task chip's accessible label: "All 3 tasks done" or "1 of 3 tasks done". */
export function taskChipLabel({ done, total }: { done: number; total: number }): string {
  const tasks = `${total} task${total === 1 ? "" : "s"}`;
  return done >= total ? `All ${tasks} done` : `${done} of ${tasks} done`;
}
