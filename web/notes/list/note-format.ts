// How the notes list writes a note's time and a short date, in the user's locale.

const DAY_MS = 86_400_000;

const formatters = new Map<string, Intl.DateTimeFormat>();

/** `date` written with `options` in `locale` (the user's by default). The formats are made once
 *  each: a long list writes thousands of dates. */
export function formatDate(
  date: Date,
  options: Intl.DateTimeFormatOptions,
  locale?: string,
): string {
  const key = `${locale ?? ""}|${JSON.stringify(options)}`;
  let format = formatters.get(key);
  if (!format) {
    format = new Intl.DateTimeFormat(locale, options);
    formatters.set(key, format);
  }
  return format.format(date);
}

const clock = (date: Date, locale?: string) =>
  formatDate(date, { hour: "numeric", minute: "2-digit" }, locale);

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
      ? formatDate(date, { weekday: "short" }, locale)
      : formatDate(date, { month: "short", day: "numeric" }, locale);
  return `${day} at ${clock(date, locale)}`;
}

/** The short month, the day and the year. */
export function formatShortDate(date: Date, locale?: string): string {
  return formatDate(date, { month: "short", day: "numeric", year: "numeric" }, locale);
}

/** Seconds as minutes and two-digit seconds ("75:00" for 75 minutes); empty for 0 or none. */
export function formatDuration(seconds: number | null | undefined): string {
  if (!seconds) return "";
  const minutes = Math.floor(seconds / 60);
  const rest = Math.floor(seconds % 60);
  return `${minutes}:${String(rest).padStart(2, "0")}`;
}

const FILE_SIZE_UNITS = ["KB", "MB", "GB"] as const;

/** Bytes in B below 1 KiB, else KB, MB or GB (powers of 1024) with one decimal. */
export function formatFileSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  let unit = 0;
  let value = bytes / 1024;
  while (value >= 1024 && unit < FILE_SIZE_UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${value.toFixed(1)} ${FILE_SIZE_UNITS[unit]}`;
}

/** A count as a pill shows it: "99+" above 99. */
export const pillCount = (count: number) => (count > 99 ? "99+" : String(count));
