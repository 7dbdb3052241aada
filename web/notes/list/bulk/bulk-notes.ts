// The writes of the bulk actions: archiving a set of notes, and deleting each with its audio.
import { serviceClient } from "../../../platform/service";
import { deleteNote } from "../../services/note-deletion";

/** Sets `archived_at` to now (or clears it) on every note at once; resolves when the service has
 *  answered, whatever the answer. */
export async function setNotesArchived(noteIds: readonly string[], archived: boolean) {
  if (noteIds.length === 0) return;
  const archived_at = archived ? new Date().toISOString() : null;
  try {
    await serviceClient
      .from("notes")
      .update({ archived_at })
      .in("id", [...noteIds]);
  } catch (error) {
    console.warn("[notes] archive write failed:", error);
  }
}

export interface DeletionOutcome {
  deleted: string[];
  failed: string[];
}

/** Deletes every note at once; answers which were deleted and which were refused. */
export async function deleteNotes(noteIds: readonly string[]): Promise<DeletionOutcome> {
  const outcomes = await Promise.all(
    noteIds.map((id) =>
      deleteNote(id).then(
        ({ error }) => error === null,
        () => false,
      ),
    ),
  );
  return {
    deleted: noteIds.filter((_, index) => outcomes[index]),
    failed: noteIds.filter((_, index) => !outcomes[index]),
  };
}
