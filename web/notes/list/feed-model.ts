// The feed's pure rules: reshaping rows, page sizes, date ranges, what the list shows and how it
// groups, the summary counts, the search pattern and the realtime edits.
import { formatDate } from "./note-format";
import type { Label } from "../labels/label-service";
import {
  NOTES_PAGE_SIZE,
  NOTES_RESTORE_MAX,
  type DateFilter,
  type FeedFilters,
  type FeedNote,
  type FeedPendingRow,
  type FeedStatusKey,
  type NoteRow,
  type ViewMode,
} from "./feed-types";

type EmbeddedRow = NoteRow & {
  note_calendar_events?: Array<{ calendar_events: { title: string | null } | null }> | null;
  note_labels?: Array<{ labels: Label | null }> | null;
};

/** The row with its first linked event's title and its labels; the two embeddings leave. */
export function toFeedNote(row: EmbeddedRow): FeedNote {
  const { note_calendar_events: links, note_labels: assignments, ...note } = row;
  const title = Array.isArray(links) ? links[0]?.calendar_events?.title : null;
  const labels = Array.isArray(assignments)
    ? assignments.flatMap((assignment) => (assignment.labels ? [assignment.labels] : []))
    : [];
  return { ...note, linked_event_title: title || null, labels };
}

/** Rows a plain reload asks for: what has been loaded, in whole pages, 20 to 200. */
export function restoredPageSize(offset: number): number {
  if (offset <= NOTES_PAGE_SIZE) return NOTES_PAGE_SIZE;
  return Math.min(Math.ceil(offset / NOTES_PAGE_SIZE) * NOTES_PAGE_SIZE, NOTES_RESTORE_MAX);
}

/** The note's date: when it was recorded, else when it was made. */
export function noteDate(note: Pick<NoteRow, "recorded_at" | "created_at">): Date | null {
  const text = note.recorded_at ?? note.created_at;
  if (!text) return null;
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? null : date;
}

/** Local midnight of the day `days` after the day of `date`. */
function dayStart(date: Date, days = 0): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate() + days);
}

export interface DateRange {
  start: Date;
  /** Excluded. */
  end: Date;
}

/** The range a date filter keeps, in local time; null for none. */
export function dateRange(
  filter: DateFilter,
  customStart: Date | null,
  customEnd: Date | null,
  now: Date,
): DateRange | null {
  switch (filter) {
    case "today":
      return { start: dayStart(now), end: dayStart(now, 1) };
    case "week":
      return { start: dayStart(now, -7), end: dayStart(now, 1) };
    case "custom":
      return customStart && customEnd
        ? { start: dayStart(customStart), end: dayStart(customEnd, 1) }
        : null;
    default:
      return null;
  }
}

/** The notes the day groups show: the date range, then the labels, then the status filter. */
export function visibleNotes(
  source: readonly FeedNote[],
  filters: Omit<FeedFilters, "dateFilter" | "customStart" | "customEnd">,
  range: DateRange | null,
): FeedNote[] {
  const chosen = [...filters.labelFilter];
  return source.filter((note) => {
    if (range) {
      const date = noteDate(note);
      if (!date || date < range.start || date >= range.end) return false;
    }
    if (chosen.length > 0) {
      const ids = new Set((note.labels ?? []).map((label) => label.id));
      const carries =
        filters.labelFilterMode === "or"
          ? chosen.some((id) => ids.has(id))
          : chosen.every((id) => ids.has(id));
      if (!carries) return false;
    }
    switch (filters.statusFilter) {
      case null:
        return true;
      case "processing":
        return note.status === "processing";
      case "serverFailed":
        return note.status === "failed";
      default:
        return false;
    }
  });
}

export interface DayGroup {
  /** Local midnight of the day in milliseconds; null for notes without a date. */
  key: number | null;
  label: string;
  notes: FeedNote[];
}

const longDate = (date: Date, locale?: string) =>
  formatDate(date, { weekday: "long", year: "numeric", month: "long", day: "numeric" }, locale);

/** The notes by local day, newest day first, each keeping the order it came in; notes without a
 *  date follow last, under no label. */
export function groupNotesByDay(
  notes: readonly FeedNote[],
  now: Date,
  locale?: string,
): DayGroup[] {
  const groups = new Map<number | null, FeedNote[]>();
  for (const note of notes) {
    const date = noteDate(note);
    const key = date ? dayStart(date).getTime() : null;
    const group = groups.get(key);
    if (group) group.push(note);
    else groups.set(key, [note]);
  }
  const today = dayStart(now).getTime();
  const yesterday = dayStart(now, -1).getTime();
  const label = (key: number | null) => {
    if (key === null) return "";
    const long = longDate(new Date(key), locale);
    if (key === today) return `Today, ${long}`;
    if (key === yesterday) return `Yesterday, ${long}`;
    return long;
  };
  return [...groups.entries()]
    .sort(([a], [b]) => (a === null ? 1 : b === null ? -1 : b - a))
    .map(([key, grouped]) => ({ key, label: label(key), notes: grouped }));
}

export type StatusCounts = Record<FeedStatusKey, number>;

/** The summary counts over the device's waiting recordings and the loaded notes. */
export function statusCounts(
  pendingRows: readonly FeedPendingRow[],
  notes: readonly FeedNote[],
): StatusCounts {
  const failedRows = pendingRows.filter((row) => row.status === "failed").length;
  return {
    uploading: pendingRows.length - failedRows,
    processing: notes.filter((note) => note.status === "processing").length,
    uploadFailed: failedRows,
    serverFailed: notes.filter((note) => note.status === "failed").length,
  };
}

/** The waiting recordings the status filter lets through, in the store's order. */
export function visiblePendingRows<Row extends FeedPendingRow>(
  rows: readonly Row[],
  statusFilter: FeedStatusKey | null,
): Row[] {
  switch (statusFilter) {
    case null:
      return [...rows];
    case "uploadFailed":
      return rows.filter((row) => row.status === "failed");
    case "uploading":
      return rows.filter((row) => row.status !== "failed");
    default:
      return [];
  }
}

/** Whether any filter narrows the list (the archived view is none). */
export function filtersActive(searchText: string, filters: FeedFilters): boolean {
  return (
    searchText.trim() !== "" ||
    filters.dateFilter !== "all" ||
    filters.labelFilter.size > 0 ||
    filters.statusFilter !== null
  );
}

/** The title pattern of a search: the term with "\", "%" and "_" escaped, so that it matches
 *  literally, between two wildcards. */
export function titlePattern(term: string): string {
  return `%${term.replace(/[\\%_]/g, (character) => `\\${character}`)}%`;
}

/** The identity of a label pre-filter: the user, the chosen labels (in any order) and the mode.
 *  The notes it matches are the same in either view. */
export function labelSelectionIdentity(
  userId: string | null,
  labelFilter: ReadonlySet<string>,
  labelFilterMode: string,
): string {
  return [userId ?? "", [...labelFilter].sort().join(","), labelFilterMode].join("|");
}

/** The identity of a loaded list: a load answer for another one is dropped. */
export function listIdentity(
  userId: string | null,
  viewMode: ViewMode,
  labelFilter: ReadonlySet<string>,
  labelFilterMode: string,
): string {
  return `${viewMode}|${labelSelectionIdentity(userId, labelFilter, labelFilterMode)}`;
}

/** A page appended to the list, leaving out notes already in it. */
export function appendPage(notes: readonly FeedNote[], page: readonly FeedNote[]): FeedNote[] {
  const listed = new Set(notes.map((note) => note.id));
  return [...notes, ...page.filter((note) => !listed.has(note.id))];
}

export type NoteChange =
  | { eventType: "INSERT"; new: Partial<NoteRow>; old: object }
  | { eventType: "UPDATE"; new: Partial<NoteRow>; old: Partial<NoteRow> }
  | { eventType: "DELETE"; new: object; old: Partial<NoteRow> };

/** A realtime change of `notes` applied to the shown list. An insertion counts only in the active
 *  view, for the user's own note, and never lists a note twice; an update changes a listed note
 *  that still fits the view and drops one that no longer does. */
export function applyNoteChange(
  notes: readonly FeedNote[],
  change: NoteChange,
  viewMode: ViewMode,
  userId: string,
): readonly FeedNote[] {
  switch (change.eventType) {
    case "INSERT": {
      const row = change.new as NoteRow;
      if (viewMode !== "active" || row.user_id !== userId) return notes;
      if (notes.some((note) => note.id === row.id)) return notes;
      return [row, ...notes];
    }
    case "UPDATE": {
      const row = change.new;
      const fits = (row.archived_at != null) === (viewMode === "archived");
      if (!fits) return notes.filter((note) => note.id !== row.id);
      if (!notes.some((note) => note.id === row.id)) return notes;
      return notes.map((note) => (note.id === row.id ? { ...note, ...row } : note));
    }
    case "DELETE":
      return notes.filter((note) => note.id !== change.old.id);
  }
}
