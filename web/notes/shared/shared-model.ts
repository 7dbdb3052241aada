// The shared-notes pages' pure rules: the list's rows, filters and day groups (calendar days in
// local time, as the notes list keeps them), and what the shared note page shows and copies.
import { escapeHtml, markdownToPortableHtml } from "../chat/portable-html";
import { dateRange, groupNotesByDay } from "../list/feed-model";
import type { DateFilter, FeedNote } from "../list/feed-types";

export interface SharedNoteRow {
  share_token: string;
  note_id: string;
  owner_id: string;
  title: string | null;
  /** When the note was shared. */
  created_at: string | null;
  owner_display_name: string | null;
}

export const SHARED_DATE_FILTERS: ReadonlyArray<{ key: DateFilter; label: string }> = [
  { key: "all", label: "All" },
  { key: "today", label: "Today" },
  { key: "week", label: "Past 7 days" },
  { key: "custom", label: "Custom" },
];

export interface SharedFilters {
  search: string;
  filter: DateFilter;
  customStart: Date | null;
  customEnd: Date | null;
}

export const NO_SHARED_FILTERS: SharedFilters = {
  search: "",
  filter: "all",
  customStart: null,
  customEnd: null,
};

/** A search of blanks only does not count. */
export const isFiltered = ({ search, filter }: SharedFilters) =>
  search.trim() !== "" || filter !== "all";

/** The rows whose title holds the search text (any case) and whose share falls in the date
 *  filter's calendar days; under a date filter, rows without a time are dropped. */
export function filterShares(
  rows: readonly SharedNoteRow[],
  filters: SharedFilters,
  now: Date,
): SharedNoteRow[] {
  const term = filters.search.trim().toLowerCase();
  const range = dateRange(filters.filter, filters.customStart, filters.customEnd, now);
  return rows.filter((row) => {
    if (term && !(row.title ?? "").toLowerCase().includes(term)) return false;
    if (filters.filter === "all" || (filters.filter === "custom" && !range)) return true;
    if (!range || !row.created_at) return false;
    const time = new Date(row.created_at);
    return time >= range.start && time < range.end;
  });
}

export interface ShareDayGroup {
  key: number | null;
  label: string;
  rows: SharedNoteRow[];
}

/** The rows by the local day they were shared on, newest day first, as the notes list groups
 *  notes; rows without a time follow last. */
export function groupSharesByDay(
  rows: readonly SharedNoteRow[],
  now: Date,
  locale?: string,
): ShareDayGroup[] {
  const asNotes = rows.map((row, index): FeedNote => ({
    id: String(index),
    user_id: row.owner_id,
    title: row.title,
    status: "ready",
    recorded_at: null,
    created_at: row.created_at,
    archived_at: null,
  }));
  return groupNotesByDay(asNotes, now, locale).map((group) => ({
    key: group.key,
    label: group.label,
    rows: group.notes.map((note) => rows[Number(note.id)]),
  }));
}

/** The route of a share's page. */
export const sharePath = (token: string) => `/shared/${encodeURIComponent(token)}`;

// The shared note page.

export interface SharedSummary {
  id: string;
  title: string | null;
  content: string;
  summary_templates?: { name?: string | null } | Array<{ name?: string | null }> | null;
}

export interface SharedNotePayload {
  note: { id: string; title: string | null; created_at: string | null };
  summaries?: SharedSummary[];
  owner: { id?: string; display_name: string | null; email: string | null };
}

export const ACCESS_RESTRICTED =
  "Access restricted. This note is only accessible to invited people.";

/** The selected summary, else the first, else none. */
export function shownSummary(
  payload: SharedNotePayload,
  selectedId: string | null,
): SharedSummary | null {
  const summaries = Array.isArray(payload.summaries) ? payload.summaries : [];
  return summaries.find((summary) => summary.id === selectedId) ?? summaries[0] ?? null;
}

/** The template's name (an object, or an array's first element), else "Summary". */
export function summaryTabLabel(summary: SharedSummary): string {
  const template = summary.summary_templates;
  const name = Array.isArray(template) ? template[0]?.name : template?.name;
  return name || "Summary";
}

/** The summary's own title, else the note's, else "Untitled Note". */
export const sharedNoteTitle = (payload: SharedNotePayload, summary: SharedSummary | null) =>
  summary?.title || payload.note.title || "Untitled Note";

/** The owner's name, else address, else "Unknown"; and the line under it. */
export function ownerLabels(owner: SharedNotePayload["owner"]) {
  const label = owner.display_name || owner.email || "Unknown";
  return {
    label,
    initial: label.charAt(0).toUpperCase() || "?",
    detail: owner.email && owner.display_name ? owner.email : "Owner",
  };
}

export const noteLongDate = (createdAt: string | null, locale?: string) =>
  createdAt
    ? new Date(createdAt).toLocaleDateString(locale, {
        month: "long",
        day: "numeric",
        year: "numeric",
      })
    : null;

const RICH_TEXT_OPENING = `<div style="font-family:-apple-system,BlinkMacSystemFont,'Segoe UI',Roboto,sans-serif;line-height:1.6">`;

/** The two forms of a summary's copy: the markdown under a "# " title line, and the portable
 *  HTML under an escaped heading. */
export function summaryCopies(markdown: string, title: string | null) {
  return {
    plain: title ? `# ${title}\n\n${markdown}` : markdown,
    html: `${RICH_TEXT_OPENING}${title ? `<h1>${escapeHtml(title)}</h1>` : ""}${markdownToPortableHtml(markdown)}</div>`,
  };
}
