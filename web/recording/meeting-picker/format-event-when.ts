// The text shown for an event's start, in the user's locale and local time: "Today · 14:30",
// "Mon, Mar 3 · 14:30", "Mon, Mar 3 · All day", with the year only when it is not this year's.
import type { TFunction } from "i18next";

export interface EventWhenOptions {
  /** The locale; the platform's when absent. */
  locale?: string;
  /** The time zone; the local one when absent. */
  timeZone?: string;
  /** Now; the current time when absent. */
  now?: Date;
}

const dayFormats = new Map<string | undefined, Intl.DateTimeFormat>();

/** Year, month and day of `date` in the time zone, as "yyyy-mm-dd". */
function calendarDay(date: Date, timeZone: string | undefined): string {
  let format = dayFormats.get(timeZone);
  if (!format) {
    format = new Intl.DateTimeFormat("en-CA", {
      timeZone,
      year: "numeric",
      month: "2-digit",
      day: "2-digit",
    });
    dayFormats.set(timeZone, format);
  }
  return format.format(date);
}

export function formatEventWhen(
  start: Date | string,
  allDay: boolean,
  t: TFunction,
  { locale, timeZone, now = new Date() }: EventWhenOptions = {},
): string {
  const date = typeof start === "string" ? new Date(start) : start;
  const time = allDay
    ? t("All day")
    : date.toLocaleTimeString(locale, { hour: "numeric", minute: "2-digit", timeZone });
  const day = calendarDay(date, timeZone);
  if (day === calendarDay(now, timeZone)) return t("Today · {{time}}", { time });
  const sameYear = day.slice(0, 4) === calendarDay(now, timeZone).slice(0, 4);
  const dateText = date.toLocaleDateString(locale, {
    weekday: "short",
    month: "short",
    day: "numeric",
    ...(sameYear ? {} : { year: "numeric" }),
    timeZone,
  });
  return allDay ? t("{{date}} · All day", { date: dateText }) : `${dateText} · ${time}`;
}
