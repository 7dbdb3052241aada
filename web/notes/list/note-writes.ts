// Writes that only mark note rows: the title, and whether notes are archived. The list changes
// first; these requests follow and their answers are not read.
import { serviceClient } from "../../platform/service/client";

export async function writeNoteTitle(id: string, title: string): Promise<void> {
  await serviceClient.from("notes").update({ title }).eq("id", id);
}

/** Archives (now, as ISO 8601 text) or unarchives (null) each note, all requests at once. */
export async function writeNotesArchived(ids: Iterable<string>, archived: boolean): Promise<void> {
  const archived_at = archived ? new Date().toISOString() : null;
  await Promise.all(
    [...ids].map((id) => serviceClient.from("notes").update({ archived_at }).eq("id", id)),
  );
}
