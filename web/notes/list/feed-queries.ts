// The feed's reads at the hosted service. Each answers null when the read failed or carried no
// data, so that the caller keeps what it shows.
import { serviceClient } from "../../platform/service/client";
import { toFeedNote, titlePattern } from "./feed-model";
import { NOTES_SELECT, SEARCH_LIMIT, type FeedNote, type ViewMode } from "./feed-types";

export interface NotesQuery {
  userId: string;
  viewMode: ViewMode;
  /** Only these notes; null for no label pre-filter. */
  noteIds: readonly string[] | null;
}

export interface TaskCount {
  done: number;
  total: number;
}

/** The user's notes of the view, newest first (recorded, else made), as a filterable query. */
function notesOfView({ userId, viewMode, noteIds }: NotesQuery) {
  const base = serviceClient.from("notes").select(NOTES_SELECT).eq("user_id", userId);
  const ofView =
    viewMode === "active" ? base.is("archived_at", null) : base.not("archived_at", "is", null);
  const narrowed = noteIds === null ? ofView : ofView.in("id", [...noteIds]);
  return narrowed
    .order("recorded_at", { ascending: false, nullsFirst: false })
    .order("created_at", { ascending: false });
}

const reshaped = (data: unknown): FeedNote[] | null =>
  Array.isArray(data) ? data.map((row) => toFeedNote(row)) : null;

/** Rows `from` to `to` (both included) of the notes query. */
export async function fetchNotesPage(
  query: NotesQuery,
  from: number,
  to: number,
): Promise<FeedNote[] | null> {
  const { data, error } = await notesOfView(query).range(from, to);
  return error ? null : reshaped(data);
}

/** At most 50 notes of the view whose title holds the term, ignoring letter case. */
export async function searchNoteTitles(
  query: Omit<NotesQuery, "noteIds">,
  term: string,
): Promise<FeedNote[] | null> {
  const { data, error } = await notesOfView({ ...query, noteIds: null })
    .ilike("title", titlePattern(term))
    .limit(SEARCH_LIMIT);
  return error ? null : reshaped(data);
}

/** Per note, its open and completed action items and how many of them are completed. */
export async function fetchTaskCounts(userId: string): Promise<Map<string, TaskCount> | null> {
  const { data, error } = await serviceClient
    .from("tasks")
    .select("note_id, status")
    .eq("user_id", userId)
    .in("status", ["pending", "triggered", "completed"])
    .not("note_id", "is", null);
  if (error || !data) return null;
  const counts = new Map<string, TaskCount>();
  for (const { note_id, status } of data as Array<{ note_id: string; status: string }>) {
    const count = counts.get(note_id) ?? { done: 0, total: 0 };
    counts.set(note_id, {
      done: count.done + (status === "completed" ? 1 : 0),
      total: count.total + 1,
    });
  }
  return counts;
}
