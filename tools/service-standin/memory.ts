// The "memory" function: one JSON body whose "action" names the operation.
import { HttpError, isRecord, json, type StandinResponse } from "./http";
import type { Caller } from "./identity";
import type { StandinState } from "./state";

export async function memoryFunction(
  state: StandinState,
  caller: Caller,
  body: unknown,
): Promise<StandinResponse> {
  if (caller.role !== "authenticated") throw new HttpError(401, { error: "Unauthorized" });
  const action = isRecord(body) ? body.action : undefined;
  switch (action) {
    case "access": {
      const [row] = await state.db.admin(
        "SELECT can_use_memory FROM standin.memory_access WHERE user_id = $1",
        [caller.claims.sub],
      );
      return json(200, { canUseMemory: row?.can_use_memory === true });
    }
    default:
      throw new HttpError(400, { error: `Unknown action: ${String(action)}` });
  }
}
