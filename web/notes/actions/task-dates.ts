// Dates of the action item dialog and cards: shown times, the distance to now, and the values of
// the local date-and-time field.

const DAY_MS = 86_400_000;
const HOUR_MS = 3_600_000;
const MINUTE_MS = 60_000;

function readDate(value: string | null | undefined): Date | null {
  if (!value) return null;
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? null : date;
}

function formatDate(
  value: string | null | undefined,
  options: Intl.DateTimeFormatOptions,
): string | null {
  const date = readDate(value);
  return date ? date.toLocaleString(undefined, options) : null;
}

/** "Tue, Dec 17, 2026, 2:30 PM" in the runtime's locale; null without a readable time. */
export const formatTaskDateTime = (value: string | null | undefined) =>
  formatDate(value, {
    weekday: "short",
    month: "short",
    day: "numeric",
    year: "numeric",
    hour: "numeric",
    minute: "2-digit",
  });

/** "Dec 17, 2:30 PM": the short form of the cards. */
export const formatTaskCardTime = (value: string | null | undefined) =>
  formatDate(value, { month: "short", day: "numeric", hour: "numeric", minute: "2-digit" });

type Translate = (key: string, values?: Record<string, unknown>) => string;

/** The distance from now as "in 2h", "3d ago", "Just now" or "Now"; null without a time. */
export function relativeTimeLabel(
  value: string | null | undefined,
  t: Translate,
  now: number = Date.now(),
): string | null {
  if (!value) return null;
  const diff = Date.parse(value) - now;
  if (Number.isNaN(diff)) return null;
  const distance = Math.abs(diff);
  const days = Math.floor(distance / DAY_MS);
  const hours = Math.floor(distance / HOUR_MS);
  const minutes = Math.floor(distance / MINUTE_MS);
  const past = diff < 0;
  if (days > 0) return t(past ? "{{count}}d ago" : "in {{count}}d", { count: days });
  if (hours > 0) return t(past ? "{{count}}h ago" : "in {{count}}h", { count: hours });
  if (minutes > 0) return t(past ? "{{count}}m ago" : "in {{count}}m", { count: minutes });
  return t(past ? "Just now" : "Now");
}

const pad = (value: number, width = 2) => String(value).padStart(width, "0");

/** The value of a local date-and-time field: "2026-12-17T14:30", the year always four digits. */
export function toDateTimeLocalValue(date: Date): string {
  return (
    `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}` +
    `T${pad(date.getHours())}:${pad(date.getMinutes())}`
  );
}

/** The field's value for today plus `days`, at the field's time of day (now for an empty field,
 *  09:00 for one that is no date). */
export function quickDueValue(text: string, days: number, now: Date = new Date()): string {
  const current = text ? new Date(text) : now;
  const readable = !Number.isNaN(current.getTime());
  const result = new Date(now.getFullYear(), now.getMonth(), now.getDate() + days);
  result.setHours(readable ? current.getHours() : 9, readable ? current.getMinutes() : 0, 0, 0);
  return toDateTimeLocalValue(result);
}

interface BadgeStyle {
  className: string;
  label: string;
}

export const URGENCY_STYLES: Readonly<Record<string, BadgeStyle>> = {
  critical: { className: "bg-red-500/10 text-red-600", label: "Critical" },
  high: { className: "bg-amber-500/10 text-amber-600", label: "High" },
  medium: { className: "bg-blue-500/10 text-blue-600", label: "Medium" },
  low: { className: "bg-gray-500/10 text-gray-500", label: "Low" },
};

export const STATUS_STYLES: Readonly<Record<string, BadgeStyle>> = {
  pending: { className: "bg-amber-500/10 text-amber-600", label: "Pending" },
  triggered: { className: "bg-blue-500/10 text-blue-600", label: "Triggered" },
  completed: { className: "bg-green-500/10 text-green-600", label: "Completed" },
  dismissed: { className: "bg-gray-500/10 text-gray-500", label: "Dismissed" },
};

export const urgencyStyle = (urgency: string | null | undefined) =>
  (urgency && Object.hasOwn(URGENCY_STYLES, urgency) ? URGENCY_STYLES[urgency] : undefined) ??
  URGENCY_STYLES.low;

export const statusStyle = (status: string | null | undefined) =>
  (status && Object.hasOwn(STATUS_STYLES, status) ? STATUS_STYLES[status] : undefined) ??
  STATUS_STYLES.pending;

/** Whether a due time has passed for an item that is not completed. */
export function isOverdue(
  due: string | null | undefined,
  completed: boolean,
  now: number = Date.now(),
): boolean {
  const time = due ? Date.parse(due) : Number.NaN;
  return !Number.isNaN(time) && time < now && !completed;
}
