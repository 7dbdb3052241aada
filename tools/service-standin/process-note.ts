// The "process-note" function: the caller's own note goes to "processing"; the service's work
// itself is not acted out. A test ends it with `control.finishProcessing`, which sets "ready" or
// "failed" as the hosted pipeline would.
import { HttpError, isRecord, json, type StandinResponse } from "./http";
import { callerId, type Caller } from "./identity";
import type { StandinState } from "./state";

export type ProcessingOutcome = "ready" | "failed";

export async function processNoteFunction(
  state: StandinState,
  caller: Caller,
  body: unknown,
): Promise<StandinResponse> {
  const userId = callerId(caller);
  if (userId === null) throw new HttpError(401, { error: "Unauthorized" });
  const noteId = isRecord(body) ? body.noteId : undefined;
  if (typeof noteId !== "string" || noteId === "") {
    throw new HttpError(400, { error: "noteId is required" });
  }
  const updated = await state.db.admin(
    `UPDATE public.notes SET status = 'processing'
     WHERE id::text = $1 AND user_id = $2 RETURNING id`,
    [noteId, userId],
  );
  if (updated.length === 0) throw new HttpError(404, { error: "Note not found" });
  return json(200, { success: true });
}

/** Ends a note's processing with the outcome; throws when there is no such note. */
export function finishProcessing(
  state: StandinState,
  noteId: string,
  outcome: ProcessingOutcome,
): void {
  if (outcome !== "ready" && outcome !== "failed") {
    throw new Error(`Processing ends "ready" or "failed", not "${String(outcome)}"`);
  }
  const updated = state.db.adminSync(
    "UPDATE public.notes SET status = $2 WHERE id::text = $1 RETURNING id",
    [noteId, outcome],
  );
  if (updated.length === 0) throw new Error(`No note ${noteId}`);
}
