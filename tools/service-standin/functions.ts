// The functions service (/functions/v1/:name): the gateway checks the caller's token, then the
// named function answers.
import { HttpError, readJson, type StandinRequest, type StandinResponse } from "./http";
import { identifyCaller, type Caller } from "./identity";
import { memoryFunction } from "./memory";
import type { StandinState } from "./state";

export const FUNCTIONS_PREFIX = "/functions/v1";

type HostedFunction = (state: StandinState, caller: Caller, body: unknown) => StandinResponse;

const FUNCTIONS: Record<string, HostedFunction> = {
  memory: memoryFunction,
};

export function handleFunctions(state: StandinState, request: StandinRequest): StandinResponse {
  const name = request.url.pathname.slice(FUNCTIONS_PREFIX.length + 1);
  const hosted = Object.hasOwn(FUNCTIONS, name) ? FUNCTIONS[name] : undefined;
  if (!hosted)
    throw new HttpError(404, { code: "NOT_FOUND", message: "Requested function was not found" });
  if (request.method !== "POST") throw new HttpError(405, { error: "Method not allowed" });
  const caller = identifyCaller(
    state,
    request,
    () => new HttpError(401, { code: 401, message: "Invalid JWT" }),
  );
  return hosted(state, caller, readJson(request));
}
