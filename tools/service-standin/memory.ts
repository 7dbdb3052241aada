// The "memory" function: one JSON body whose "action" names the operation.
import { HttpError, isRecord, json, type StandinResponse } from "./http";
import type { Caller } from "./identity";
import type { StandinState } from "./state";

export function memoryFunction(
  state: StandinState,
  caller: Caller,
  body: unknown,
): StandinResponse {
  if (caller.role !== "authenticated") throw new HttpError(401, { error: "Unauthorized" });
  const action = isRecord(body) ? body.action : undefined;
  switch (action) {
    case "access":
      return json(200, { canUseMemory: state.memoryAccess.get(caller.claims.sub) ?? false });
    default:
      throw new HttpError(400, { error: `Unknown action: ${String(action)}` });
  }
}
