// Merging notes into one new note at the hosted service: which selections can be merged, the order
// the notes are sent in, and the call.
import { functionErrorText, serviceClient } from "../../../platform/service";
import type { NoteRow } from "../feed-types";

/** Most notes one merge takes; the least is 2. */
export const MAX_MERGE_NOTES = 10;
const MIN_MERGE_NOTES = 2;
const MERGE_FUNCTION = "merge-notes";
export const MERGE_FAILED = "Could not merge the selected notes. Please try again.";

export type MergeCandidate = Pick<NoteRow, "id" | "status" | "recorded_at" | "created_at">;

/** An empty status counts as "ready". */
const isReady = (note: MergeCandidate) => !note.status || note.status === "ready";

/** True for 2 to 10 selected ids that are all among the loaded notes, all ready. */
export function canMergeSelection(
  selectedIds: ReadonlySet<string>,
  notes: readonly MergeCandidate[],
): boolean {
  if (selectedIds.size < MIN_MERGE_NOTES || selectedIds.size > MAX_MERGE_NOTES) return false;
  const loaded = new Map(notes.map((note) => [note.id, note]));
  return [...selectedIds].every((id) => {
    const note = loaded.get(id);
    return note !== undefined && isReady(note);
  });
}

const noteTime = (note: MergeCandidate) => {
  const time = Date.parse(note.recorded_at ?? note.created_at ?? "");
  return Number.isNaN(time) ? 0 : time;
};

/** The selected loaded notes' ids, oldest first by `recorded_at`, else `created_at`, else the
 *  epoch; equal times keep the list's order. */
export function mergeOrder(
  selectedIds: ReadonlySet<string>,
  notes: readonly MergeCandidate[],
): string[] {
  return notes
    .filter((note) => selectedIds.has(note.id))
    .map((note) => ({ id: note.id, time: noteTime(note) }))
    .sort((a, b) => a.time - b.time)
    .map((note) => note.id);
}

/** Asks the service to combine the notes (oldest first) into a new note, which reaches the list
 *  through its realtime feed. Throws with the function's own error text. */
export async function mergeNotes(noteIds: readonly string[]): Promise<void> {
  const { error } = await serviceClient.functions.invoke(MERGE_FUNCTION, {
    body: { noteIds },
  });
  if (error) throw new Error(await functionErrorText(error));
}
