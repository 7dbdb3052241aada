// The custom date range's calendar: the month grid, month steps and how a click on a day moves
// the range; and when the rename dialog may save.

export interface DateRange {
  start: Date | null;
  end: Date | null;
}

export interface MonthShown {
  year: number;
  /** 0 for January. */
  month: number;
}

export const WEEKDAY_INITIALS = ["Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"] as const;
const GRID_CELLS = 42;

/** Six Sunday-first weeks: empty cells before the 1st, each day at local midnight, empty after. */
export function monthGrid(year: number, month: number): Array<Date | null> {
  const lead = new Date(year, month, 1).getDay();
  const days = new Date(year, month + 1, 0).getDate();
  const cells: Array<Date | null> = Array.from({ length: lead }, () => null);
  for (let day = 1; day <= days; day++) cells.push(new Date(year, month, day));
  while (cells.length < GRID_CELLS) cells.push(null);
  return cells;
}

/** The month `step` months away (December and January wrap into the next or last year). */
export function stepMonth({ year, month }: MonthShown, step: number): MonthShown {
  const shifted = new Date(year, month + step, 1);
  return { year: shifted.getFullYear(), month: shifted.getMonth() };
}

/** A click on a day: starts a range, or ends it (a day before the start becomes the start). */
export function selectRangeDay({ start, end }: DateRange, day: Date): DateRange {
  if (!start || end) return { start: day, end: null };
  if (day.getTime() < start.getTime()) return { start: day, end: start };
  return { start, end: day };
}

/** Days after today cannot be chosen; today can. */
export const isFutureDay = (day: Date, now: Date) => day.getTime() > now.getTime();

/** Whether a rename may be saved: a non-blank text, changed beyond blanks at its ends. */
export function canSaveRename(text: string, initialTitle: string, saving: boolean): boolean {
  const title = text.trim();
  return !saving && title !== "" && title !== initialTitle.trim();
}
