// How the notes list writes a note's time and a short date, in the user's locale.

const DAY_MS = 86_400_000;

const clock = (date: Date, locale?: string) =>
  date.toLocaleTimeString(locale, { hour: "numeric", minute: "2-digit" });

/** Today's notes: the time; the last seven days: the short weekday and the time; older: the short
 *  month and day and the time. An empty text without a value. */
export function formatNoteTime(
  value: string | Date | null | undefined,
  now: Date,
  locale?: string,
) {
  if (!value) return "";
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return "";
  const days = Math.floor((now.getTime() - date.getTime()) / DAY_MS);
  if (days === 0 && date.getDate() === now.getDate()) return clock(date, locale);
  const day =
    days < 7
      ? date.toLocaleDateString(locale, { weekday: "short" })
      : date.toLocaleDateString(locale, { month: "short", day: "numeric" });
  return `${day} at ${clock(date, locale)}`;
}

/** The short month, the day and the year. */
export function formatShortDate(date: Date, locale?: string): string {
  return date.toLocaleDateString(locale, { month: "short", day: "numeric", year: "numeric" });
}
