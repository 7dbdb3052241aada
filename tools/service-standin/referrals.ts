// The "referral-code" function: the caller's invite link and credit, as the control set them;
// no link and no credit for a user without them.
import { HttpError, json, type StandinResponse } from "./http";
import { callerId, type Caller } from "./identity";
import type { StandinState } from "./state";

export async function referralCodeFunction(
  state: StandinState,
  caller: Caller,
): Promise<StandinResponse> {
  const userId = callerId(caller);
  if (userId === null) throw new HttpError(401, { error: "Unauthorized" });
  const [row] = await state.db.admin(
    "SELECT link, pending_cents, available_cents FROM standin.referral_codes WHERE user_id = $1",
    [userId],
  );
  return json(200, {
    link: row?.link ?? null,
    pending_cents: row ? Number(row.pending_cents) : 0,
    available_cents: row ? Number(row.available_cents) : 0,
  });
}
