// The user's labels at the hosted service and their assignment to notes. No state and no cache:
// every operation is one or a few requests as the signed-in user, whose row rules limit every
// read to the user's own rows. Failures reject with the service's error value.
import { getCurrentUser, serviceClient } from "../../platform/service/client";
import type { LabelColor } from "./palette";

/** One row of `labels`. `color` is as stored: draw it through `normalizeLabelColor`. */
export interface Label {
  id: string;
  user_id: string;
  name: string;
  color: string;
  position: number;
}

/** "and": notes carrying every label; "or": notes carrying at least one. */
export type LabelMatchMode = "and" | "or";

export const NOT_AUTHENTICATED = "Not authenticated";
const NAME_REQUIRED = "Name required";

async function requireUserId(): Promise<string> {
  const user = await getCurrentUser();
  if (!user) throw new Error(NOT_AUTHENTICATED);
  return user.id;
}

/** Rejects with the answer's error, else answers its data. */
function dataOf<T>({ data, error }: { data: T; error: unknown }): T {
  if (error) throw error;
  return data;
}

/** The note ids of the assignments, in order of first appearance, that carry every label of
 *  `labelIds` ("and") or any of them ("or"). */
function notesCarrying(
  assignments: Array<{ note_id: string; label_id: string }>,
  labelIds: readonly string[],
  mode: LabelMatchMode,
): string[] {
  const labelsByNote = new Map<string, Set<string>>();
  for (const { note_id, label_id } of assignments) {
    const labels = labelsByNote.get(note_id) ?? new Set<string>();
    labels.add(label_id);
    labelsByNote.set(note_id, labels);
  }
  if (mode === "or") return [...labelsByNote.keys()];
  return [...labelsByNote]
    .filter(([, labels]) => labelIds.every((id) => labels.has(id)))
    .map(([noteId]) => noteId);
}

export const labelService = {
  /** Every label of the user, by position, then by name. */
  async list(): Promise<Label[]> {
    const answer = await serviceClient
      .from("labels")
      .select("*")
      .order("position", { ascending: true })
      .order("name", { ascending: true });
    return (dataOf(answer) as Label[] | null) ?? [];
  },

  /** A new label at the end of the list. */
  async create(name: string, color: LabelColor): Promise<Label> {
    const userId = await requireUserId();
    const trimmed = name.trim();
    if (trimmed === "") throw new Error(NAME_REQUIRED);
    const { count } = await serviceClient
      .from("labels")
      .select("id", { count: "exact", head: true });
    const answer = await serviceClient
      .from("labels")
      .insert({ user_id: userId, name: trimmed, color, position: count ?? 0 })
      .select()
      .single();
    return dataOf(answer) as Label;
  },

  async update(id: string, name: string, color: LabelColor): Promise<void> {
    dataOf(await serviceClient.from("labels").update({ name: name.trim(), color }).eq("id", id));
  },

  /** Deletes the label; the service removes its assignments with it. */
  async remove(id: string): Promise<void> {
    dataOf(await serviceClient.from("labels").delete().eq("id", id));
  },

  /** Positions 0..n-1 in the order given, all sent at once; the answers are not inspected. */
  async reorder(ids: readonly string[]): Promise<void> {
    await Promise.all(
      ids.map((id, position) => serviceClient.from("labels").update({ position }).eq("id", id)),
    );
  },

  async currentLabelIds(noteId: string): Promise<Set<string>> {
    const answer = await serviceClient.from("note_labels").select("label_id").eq("note_id", noteId);
    const rows = (dataOf(answer) as Array<{ label_id: string }> | null) ?? [];
    return new Set(rows.map((row) => row.label_id));
  },

  /** Makes the note carry exactly `labelIds`: one read, then at most one insert and one delete.
   *  A failed insert removes nothing. */
  async applyLabels(noteId: string, labelIds: ReadonlySet<string>): Promise<void> {
    const userId = await requireUserId();
    const current = await labelService.currentLabelIds(noteId);
    const toAdd = [...labelIds].filter((id) => !current.has(id));
    const toRemove = [...current].filter((id) => !labelIds.has(id));
    if (toAdd.length > 0) {
      const rows = toAdd.map((label_id) => ({ note_id: noteId, label_id, user_id: userId }));
      dataOf(await serviceClient.from("note_labels").insert(rows));
    }
    if (toRemove.length > 0) {
      dataOf(
        await serviceClient
          .from("note_labels")
          .delete()
          .eq("note_id", noteId)
          .in("label_id", toRemove),
      );
    }
  },

  async removeLabelFromNote(noteId: string, labelId: string): Promise<void> {
    dataOf(
      await serviceClient
        .from("note_labels")
        .delete()
        .eq("note_id", noteId)
        .eq("label_id", labelId),
    );
  },

  /** The notes carrying every label ("and", also for any other mode) or any of them ("or"). */
  async noteIdsMatchingLabels(
    labelIds: readonly string[],
    mode: LabelMatchMode,
  ): Promise<string[]> {
    if (labelIds.length === 0) return [];
    const answer = await serviceClient
      .from("note_labels")
      .select("note_id, label_id")
      .in("label_id", [...labelIds]);
    const rows = (dataOf(answer) as Array<{ note_id: string; label_id: string }> | null) ?? [];
    return notesCarrying(rows, labelIds, mode === "or" ? "or" : "and");
  },

  /** How many notes carry the label; 0 on any failure. */
  async noteCount(labelId: string): Promise<number> {
    try {
      const { count } = await serviceClient
        .from("note_labels")
        .select("note_id", { count: "exact", head: true })
        .eq("label_id", labelId);
      return count ?? 0;
    } catch {
      return 0;
    }
  },

  /** Notes per label, counted from one read of the assignments; labels on no note are absent.
   *  An empty map on any failure. */
  async noteCountsForLabels(labelIds: readonly string[]): Promise<Map<string, number>> {
    const counts = new Map<string, number>();
    if (labelIds.length === 0) return counts;
    try {
      const { data, error } = await serviceClient
        .from("note_labels")
        .select("label_id")
        .in("label_id", [...labelIds]);
      if (error || !data) return counts;
      for (const { label_id } of data as Array<{ label_id: string }>) {
        counts.set(label_id, (counts.get(label_id) ?? 0) + 1);
      }
      return counts;
    } catch {
      return new Map();
    }
  },
};

const DUPLICATE_LABEL = "A label with that name already exists";

/** The message a failed label save shows: the duplicate-name text for a refused duplicate, else
 *  the error's own message, else `fallback`. */
export function labelSaveMessage(error: unknown, fallback: string): string {
  const message = errorMessage(error, "");
  if (/duplicate/i.test(message) || message.includes("23505")) return DUPLICATE_LABEL;
  return message || fallback;
}

/** The message of a failure, or `fallback` when it has none. */
export function errorMessage(error: unknown, fallback: string): string {
  const message = error instanceof Object && "message" in error ? String(error.message) : "";
  return message || fallback;
}
