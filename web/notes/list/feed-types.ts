// The records and constants of the notes feed: the note as the list holds it, its filters, the
// summary statuses and the snapshot the list leaves behind.
import type { Label, LabelMatchMode } from "../labels/label-service";

/** The note's audio record as the list embeds it. */
export interface FeedAudioFile {
  id?: string;
  storage_path?: string | null;
  source?: string | null;
  duration_sec?: number | null;
  audio_deleted?: boolean | null;
}

/** A row of `notes` as the service answers it; columns the list does not read come along. */
export interface NoteRow {
  id: string;
  user_id: string;
  title: string | null;
  /** "ready", "pending", "processing" or "failed"; empty counts as "ready". */
  status: string | null;
  recorded_at: string | null;
  created_at: string | null;
  archived_at: string | null;
  audio_file_id?: string | null;
  audio_file_ids?: string[] | null;
  audio_files?: FeedAudioFile | null;
  [column: string]: unknown;
}

/** A note as the feed holds it: the row with its first linked event's title and its labels. A row
 *  put in by a realtime insertion comes as the service sent it, without these two. */
export interface FeedNote extends NoteRow {
  linked_event_title?: string | null;
  labels?: Label[];
}

export type ViewMode = "active" | "archived";
export type DateFilter = "all" | "today" | "week" | "custom";
export type FeedStatusKey = "uploading" | "processing" | "uploadFailed" | "serverFailed";

/** What the summary statuses count of a recording waiting on this device. */
export interface FeedPendingRow {
  status: "recording" | "pending" | "uploading" | "failed";
}

/** The four summary statuses in the order of the page's pills. */
export const FEED_STATUSES: ReadonlyArray<{ key: FeedStatusKey; label: string; color: string }> = [
  { key: "uploading", label: "Uploading", color: "var(--velka-category-orange)" },
  { key: "processing", label: "Processing", color: "var(--velka-category-blue)" },
  { key: "uploadFailed", label: "Upload failed", color: "var(--velka-danger)" },
  { key: "serverFailed", label: "Failed", color: "var(--velka-danger)" },
];

export const NOTES_SELECT =
  "*, audio_files(*), note_calendar_events(calendar_events(title)), note_labels(labels(*))";
export const NOTES_PAGE_SIZE = 20;
export const NOTES_RESTORE_MAX = 200;
export const SEARCH_LIMIT = 50;
export const SEARCH_DEBOUNCE_MS = 300;
export const NOTES_CACHE_KEY = "notes:active";
export const UPCOMING_HOURS_AHEAD = 120;
export const UPCOMING_HOURS_BACK = 2;
export const UPCOMING_SHOWN = 9;

export interface FeedFilters {
  dateFilter: DateFilter;
  customStart: Date | null;
  customEnd: Date | null;
  labelFilter: ReadonlySet<string>;
  labelFilterMode: LabelMatchMode;
  statusFilter: FeedStatusKey | null;
}

/** What the list leaves in the page-state cache when the page is left. */
export interface NotesFeedSnapshot {
  items: FeedNote[];
  offset: number;
  hasMore: boolean;
  scrollTop: number;
  filters: {
    dateFilter: DateFilter;
    /** Milliseconds since the epoch. */
    customStart: number | null;
    customEnd: number | null;
    labelFilter: string[];
    labelFilterMode: LabelMatchMode;
    statusFilter: FeedStatusKey | null;
  };
}
