// "get-shared-note" and "import-shared-note": a share found by its token. An "only invited" share
// admits its owner and the callers whose verified address it invites; "anyone with the link"
// admits every signed-in caller. Reading answers the note, its summaries and its owner; importing
// copies the note's title and summaries (no audio, no transcript) into one note of the caller's
// that names the shared note as `source_note_id`, once per caller.
import { HttpError, isRecord, json, type StandinRequest, type StandinResponse } from "./http";
import { asDatabaseCaller, callerId, type Caller } from "./identity";
import type { StandinState } from "./state";

interface Share {
  note_id: string;
  owner_id: string;
}

/** The share behind `token` when the caller may read it; refusals as the service answers them. */
async function admittedShare(state: StandinState, caller: Caller, token: unknown): Promise<Share> {
  const userId = callerId(caller);
  if (userId === null) throw new HttpError(401, { error: "Unauthorized" });
  if (typeof token !== "string" || token === "") {
    throw new HttpError(400, { error: "token is required" });
  }
  const [share] = await state.db.admin(
    `SELECT s.note_id::text, s.owner_id::text, s.access_mode,
       (s.owner_id = u.id OR lower(u.email) = ANY (s.invited_emails)) AS invited
     FROM public.note_shares s, auth.users u
     WHERE s.share_token = $1 AND u.id = $2`,
    [token, userId],
  );
  if (!share) throw new HttpError(404, { error: "Shared note not found" });
  if (share.access_mode !== "anyone_with_link" && share.invited !== true) {
    throw new HttpError(403, {
      error: "You do not have access to this note",
      access_denied: true,
    });
  }
  return { note_id: String(share.note_id), owner_id: String(share.owner_id) };
}

const SUMMARIES = `SELECT s.id::text, s.title, s.content, s.template_id,
    to_json(s.created_at) #>> '{}' AS created_at,
    CASE WHEN t.id IS NULL THEN NULL ELSE json_build_object('name', t.name) END
      AS summary_templates
  FROM public.note_summaries s LEFT JOIN public.summary_templates t ON t.id = s.template_id
  WHERE s.note_id = $1 ORDER BY s.created_at, s.id`;

export async function getSharedNoteFunction(
  state: StandinState,
  caller: Caller,
  _body: unknown,
  _path: string,
  request: StandinRequest,
): Promise<StandinResponse> {
  const share = await admittedShare(state, caller, request.url.searchParams.get("token"));
  const [note] = await state.db.admin(
    `SELECT id::text, title, to_json(created_at) #>> '{}' AS created_at
     FROM public.notes WHERE id = $1`,
    [share.note_id],
  );
  if (!note) throw new HttpError(404, { error: "Shared note not found" });
  const summaries = await state.db.admin(SUMMARIES, [share.note_id]);
  const [owner] = await state.db.admin(
    `SELECT u.id::text, s.display_name, u.email
     FROM auth.users u LEFT JOIN public.user_settings s ON s.user_id = u.id WHERE u.id = $1`,
    [share.owner_id],
  );
  return json(200, {
    note,
    summaries: summaries.map(({ template_id: _template, ...summary }) => summary),
    owner: owner ?? { id: share.owner_id, display_name: null, email: null },
  });
}

export async function importSharedNoteFunction(
  state: StandinState,
  caller: Caller,
  body: unknown,
): Promise<StandinResponse> {
  const share = await admittedShare(state, caller, isRecord(body) ? body.token : undefined);
  const [note] = await state.db.admin("SELECT title, recorded_at FROM public.notes WHERE id = $1", [
    share.note_id,
  ]);
  if (!note) throw new HttpError(404, { error: "Shared note not found" });
  const summaries = await state.db.admin(SUMMARIES, [share.note_id]);
  // Written as the caller in one transaction: the copy (a second import of the same note meets
  // the caller's copy and adds nothing), whose id the second statement reads back for the
  // summaries, since a statement's own insertions are hidden from the policies it runs under.
  const result = await state.db.run({
    ...asDatabaseCaller(caller),
    statements: [
      {
        text: `WITH copy AS (
            INSERT INTO public.notes (user_id, title, status, recorded_at, source_note_id)
            VALUES (auth.uid(), $1, 'ready', $2, $3)
            ON CONFLICT (user_id, source_note_id) WHERE source_note_id IS NOT NULL DO NOTHING
            RETURNING id)
          SELECT set_config('standin.imported_note', coalesce((SELECT id::text FROM copy), ''),
            true) AS note_id`,
        values: [note.title, note.recorded_at, share.note_id],
      },
      {
        text: `INSERT INTO public.note_summaries (note_id, title, content, template_id, created_at)
          SELECT current_setting('standin.imported_note')::uuid, s.title, s.content,
            s.template_id, s.created_at
          FROM jsonb_to_recordset($1::jsonb)
            AS s(title text, content text, template_id uuid, created_at timestamptz)
          WHERE current_setting('standin.imported_note') <> ''`,
        values: [JSON.stringify(summaries)],
      },
    ],
  });
  const [created] = result.rows[0];
  if (created?.note_id) return json(200, { note_id: created.note_id });
  const [existing] = await state.db.admin(
    "SELECT id::text FROM public.notes WHERE user_id = $1 AND source_note_id = $2",
    [callerId(caller), share.note_id],
  );
  return json(200, { note_id: existing?.id ?? null, already_imported: true });
}
