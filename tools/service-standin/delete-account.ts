// "delete-account": the signed-in caller's account goes, with every row that belongs to it (the
// tables reference the account with ON DELETE CASCADE), its sessions and refresh tokens, and the
// stored objects it owns or that sit in its folder.
import { HttpError, json, type StandinResponse } from "./http";
import type { Caller } from "./identity";
import type { StandinState } from "./state";

export async function deleteAccountFunction(
  state: StandinState,
  caller: Caller,
): Promise<StandinResponse> {
  if (
    caller.role !== "authenticated" ||
    !(await state.accounts.sessionIsLive(caller.claims.session_id))
  ) {
    throw new HttpError(401, { error: "Unauthorized" });
  }
  const userId = caller.claims.sub;
  const objects = await state.db.admin(
    `SELECT id::text FROM storage.objects
     WHERE owner = $1 OR (storage.foldername(name))[1] = $1::text`,
    [userId],
  );
  const ids = objects.map((row) => String(row.id));
  await state.db.run({
    role: "admin",
    statements: [
      { text: "DELETE FROM storage.objects WHERE id = ANY($1::uuid[])", values: [ids] },
      { text: "DELETE FROM auth.users WHERE id = $1", values: [userId] },
    ],
  });
  state.files.remove(ids);
  return json(200, { success: true });
}
