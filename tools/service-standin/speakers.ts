// The "speakers" function: GET lists the caller's active voice profiles; POST {action: "label"}
// learns a speaker's voice from one of the caller's own notes under a name, as a profile of that
// name (made on first use, its match count raised on each later one).
import { HttpError, isRecord, json, type StandinRequest, type StandinResponse } from "./http";
import { callerId, type Caller } from "./identity";
import { requireOwnNote } from "./share-note";
import type { StandinState } from "./state";

const PROFILE_COLUMNS = "id, display_name, match_count, is_primary";

function requiredText(body: Record<string, unknown>, field: string): string {
  const value = body[field];
  if (typeof value !== "string" || value.trim() === "") {
    throw new HttpError(400, { error: `${field} is required` });
  }
  return value;
}

async function labelSpeaker(state: StandinState, userId: string, body: Record<string, unknown>) {
  requiredText(body, "raw_label");
  const name = requiredText(body, "display_name").trim();
  await requireOwnNote(state, userId, body.note_id);
  const raised = await state.db.admin(
    `UPDATE public.speaker_profiles SET match_count = coalesce(match_count, 0) + 1
     WHERE user_id = $1 AND lower(display_name) = lower($2) RETURNING ${PROFILE_COLUMNS}`,
    [userId, name],
  );
  if (raised.length > 0) return { profile: raised[0] };
  const [made] = await state.db.admin(
    `INSERT INTO public.speaker_profiles (user_id, display_name, match_count)
     VALUES ($1, $2, 1) RETURNING ${PROFILE_COLUMNS}`,
    [userId, name],
  );
  return { profile: made };
}

export async function speakersFunction(
  state: StandinState,
  caller: Caller,
  body: unknown,
  _path: string,
  request: StandinRequest,
): Promise<StandinResponse> {
  const userId = callerId(caller);
  if (userId === null) throw new HttpError(401, { error: "Unauthorized" });
  if (request.method === "GET") {
    const profiles = await state.db.admin(
      `SELECT ${PROFILE_COLUMNS} FROM public.speaker_profiles
       WHERE user_id = $1 AND is_active
       ORDER BY is_primary DESC, coalesce(match_count, 0) DESC, created_at, id`,
      [userId],
    );
    return json(200, profiles);
  }
  if (!isRecord(body) || body.action !== "label") {
    throw new HttpError(400, { error: "Unknown action" });
  }
  return json(200, await labelSpeaker(state, userId, body));
}
