// The "merge-notes" function: the caller's own ready notes, sent oldest first, combined into one
// new note whose `audio_file_ids` name the originals' audio in that order. The originals stay; the
// new note reaches the list through realtime like any insertion.
import { HttpError, isRecord, json, type StandinResponse } from "./http";
import { callerId, type Caller } from "./identity";
import type { StandinState } from "./state";

const MIN_NOTES = 2;
const MAX_NOTES = 10;
const refuse = (error: string) => new HttpError(400, { error });

interface Original {
  id: string;
  title: string | null;
  status: string | null;
  note_time: Date;
  audio_file_id: string | null;
  audio_file_ids: string[];
}

function requestedIds(body: unknown): string[] {
  const ids = isRecord(body) ? body.noteIds : undefined;
  if (!Array.isArray(ids) || !ids.every((id) => typeof id === "string")) {
    throw refuse("noteIds must be a list of note ids");
  }
  if (new Set(ids).size !== ids.length) throw refuse("noteIds must not repeat a note");
  if (ids.length < MIN_NOTES || ids.length > MAX_NOTES) {
    throw refuse(`Merge takes ${MIN_NOTES} to ${MAX_NOTES} notes`);
  }
  return ids;
}

/** Each original's audio in order, `audio_file_ids` else `audio_file_id`, without repeats. */
function mergedAudioIds(originals: Original[]): string[] {
  const ids = originals.flatMap((note) =>
    note.audio_file_ids.length > 0
      ? note.audio_file_ids
      : note.audio_file_id
        ? [note.audio_file_id]
        : [],
  );
  return [...new Set(ids)];
}

export async function mergeNotesFunction(
  state: StandinState,
  caller: Caller,
  body: unknown,
): Promise<StandinResponse> {
  const userId = callerId(caller);
  if (userId === null) throw new HttpError(401, { error: "Unauthorized" });
  const ids = requestedIds(body);
  const rows = (await state.db.admin(
    `SELECT id::text AS id, title, status, coalesce(recorded_at, created_at) AS note_time,
            audio_file_id::text AS audio_file_id, audio_file_ids::text[] AS audio_file_ids
     FROM public.notes WHERE id::text = ANY ($1) AND user_id = $2`,
    [ids, userId],
  )) as unknown as Original[];
  const byId = new Map(rows.map((row) => [row.id, row]));
  const originals = ids.map((id) => byId.get(id));
  if (originals.some((note) => note === undefined)) {
    throw new HttpError(404, { error: "Note not found" });
  }
  const notes = originals as Original[];
  if (notes.some((note) => note.status && note.status !== "ready")) {
    throw refuse("Only ready notes can be merged");
  }
  if (notes.some((note, index) => index > 0 && note.note_time < notes[index - 1].note_time)) {
    throw refuse("noteIds must be oldest first");
  }
  const audioIds = mergedAudioIds(notes);
  const [created] = await state.db.admin(
    `INSERT INTO public.notes
       (user_id, title, status, recorded_at, audio_file_id, audio_file_ids, created_via)
     VALUES ($1, $2, 'ready', $3, $4, $5::uuid[], 'merge')
     RETURNING id::text AS id`,
    [userId, notes[0].title ?? "Merged note", notes[0].note_time, audioIds[0] ?? null, audioIds],
  );
  return json(200, { noteId: created.id });
}
