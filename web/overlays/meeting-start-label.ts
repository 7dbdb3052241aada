// The reminder's line above the meeting's title: how soon the meeting starts.

export type MeetingStartLabel =
  | { key: "Starting soon" | "Starts in about a minute" | "Starting now" | "In progress" }
  | { key: "Starts in {{minutes}} min"; minutes: number };

/** The label for a meeting starting at `start` (ISO 8601), seen at `now` (ms since 1970). */
export function meetingStartLabel(start: string, now: number): MeetingStartLabel {
  const startsAt = start ? Date.parse(start) : Number.NaN;
  if (Number.isNaN(startsAt)) return { key: "Starting soon" };
  const seconds = Math.round((startsAt - now) / 1000);
  if (seconds > 60) return { key: "Starts in {{minutes}} min", minutes: Math.round(seconds / 60) };
  if (seconds > 10) return { key: "Starts in about a minute" };
  if (seconds > -30) return { key: "Starting now" };
  return { key: "In progress" };
}
