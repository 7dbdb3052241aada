// The "share-note" function: the caller's share of one of their own notes. GET reads it, POST
// creates it, changes its access mode and invites addresses and user names, DELETE removes an
// invitee. It is the only writer of `note_shares`.
import { HttpError, isRecord, json, type StandinRequest, type StandinResponse } from "./http";
import { callerId, type Caller } from "./identity";
import type { StandinState } from "./state";

const ACCESS_MODES = new Set(["only_invited", "anyone_with_link"]);
const SHARE_COLUMNS =
  "id, note_id, owner_id, share_token, invited_emails, access_mode, created_at, updated_at";

type Body = Record<string, unknown>;

function textList(body: Body, field: string): string[] {
  const value = body[field];
  if (value === undefined) return [];
  if (!Array.isArray(value) || !value.every((item) => typeof item === "string")) {
    throw new HttpError(400, { error: `${field} must be a list of texts` });
  }
  return [...new Set(value.map((item) => item.trim().toLowerCase()).filter(Boolean))];
}

/** The note id of the body when the note is the caller's; 400 without one, 404 otherwise. */
export async function requireOwnNote(state: StandinState, userId: string, noteId: unknown) {
  if (typeof noteId !== "string" || noteId === "") {
    throw new HttpError(400, { error: "note_id is required" });
  }
  const note = await state.db.admin(
    "SELECT id FROM public.notes WHERE id::text = $1 AND user_id = $2",
    [noteId, userId],
  );
  if (note.length === 0) throw new HttpError(404, { error: "Note not found" });
  return noteId;
}

async function readShare(state: StandinState, noteId: string) {
  const rows = await state.db.admin(
    `SELECT ${SHARE_COLUMNS} FROM public.note_shares WHERE note_id = $1`,
    [noteId],
  );
  return rows[0] ?? null;
}

/** The addresses of the accounts whose user names are given, and the names without one. */
async function resolveUsernames(state: StandinState, usernames: string[]) {
  if (usernames.length === 0) return { emails: [], notFound: [] };
  const rows = await state.db.admin(
    `SELECT lower(s.username) AS username, u.email FROM public.user_settings s
     JOIN auth.users u ON u.id = s.user_id WHERE lower(s.username) = ANY ($1)`,
    [usernames],
  );
  const byName = new Map(rows.map((row) => [String(row.username), String(row.email)]));
  return {
    emails: usernames.flatMap((name) => byName.get(name) ?? []),
    notFound: usernames.filter((name) => !byName.has(name)),
  };
}

async function postShare(state: StandinState, userId: string, body: Body) {
  const noteId = await requireOwnNote(state, userId, body.note_id);
  const mode = body.access_mode;
  if (mode !== undefined && (typeof mode !== "string" || !ACCESS_MODES.has(mode))) {
    throw new HttpError(400, { error: "Unknown access_mode" });
  }
  const named = await resolveUsernames(state, textList(body, "usernames"));
  const invited = [...new Set([...textList(body, "emails"), ...named.emails])];
  await state.db.admin(
    `INSERT INTO public.note_shares (note_id, owner_id, access_mode, invited_emails)
     VALUES ($1, $2, coalesce($3, 'only_invited'), '{}')
     ON CONFLICT (note_id) DO UPDATE SET
       access_mode = coalesce($3, note_shares.access_mode), updated_at = now()`,
    [noteId, userId, mode ?? null],
  );
  await state.db.admin(
    `UPDATE public.note_shares SET invited_emails = invited_emails || ARRAY(
       SELECT e FROM unnest($2::text[]) WITH ORDINALITY AS t(e, n)
       WHERE NOT e = ANY (invited_emails) ORDER BY n)
     WHERE note_id = $1`,
    [noteId, invited],
  );
  const share = await readShare(state, noteId);
  return named.notFound.length > 0 ? { share, not_found_usernames: named.notFound } : { share };
}

async function deleteInvitee(state: StandinState, userId: string, body: Body) {
  const noteId = await requireOwnNote(state, userId, body.note_id);
  if (typeof body.email !== "string" || body.email.trim() === "") {
    throw new HttpError(400, { error: "email is required" });
  }
  const removed = await state.db.admin(
    `UPDATE public.note_shares SET invited_emails = array_remove(invited_emails, $2),
       updated_at = now() WHERE note_id = $1 RETURNING id`,
    [noteId, body.email.trim().toLowerCase()],
  );
  if (removed.length === 0) throw new HttpError(404, { error: "Share not found" });
  return { share: await readShare(state, noteId) };
}

export async function shareNoteFunction(
  state: StandinState,
  caller: Caller,
  body: unknown,
  _path: string,
  request: StandinRequest,
): Promise<StandinResponse> {
  const userId = callerId(caller);
  if (userId === null) throw new HttpError(401, { error: "Unauthorized" });
  if (request.method === "GET") {
    const noteId = await requireOwnNote(state, userId, request.url.searchParams.get("note_id"));
    return json(200, { share: await readShare(state, noteId) });
  }
  if (!isRecord(body)) throw new HttpError(400, { error: "A JSON body is required" });
  if (request.method === "DELETE") return json(200, await deleteInvitee(state, userId, body));
  return json(200, await postShare(state, userId, body));
}
