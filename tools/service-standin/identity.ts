// Who a request speaks for: the public client key alone (anonymous) or a signed-in user's token.
import type { Script } from "./db/protocol";
import { bearerToken, header, HttpError, type StandinRequest } from "./http";
import type { AccessClaims, VerifyResult } from "./jwt";
import type { StandinState } from "./state";

export type Caller = { role: "anon" } | { role: "authenticated"; claims: AccessClaims };

export type TokenProblem = "malformed" | "signature" | "expired";

/** Every service path needs the public client key in "apikey". */
export function requireApiKey(state: StandinState, request: StandinRequest): void {
  const key = header(request, "apikey");
  if (!key) throw new HttpError(401, { message: "No API key found in request" });
  if (key !== state.anonKey) throw new HttpError(401, { message: "Invalid API key" });
}

export function checkAccessToken(state: StandinState, token: string): VerifyResult<AccessClaims> {
  return state.jwt.verify<AccessClaims>(token, state.clock.nowSeconds());
}

/** The caller of a table, storage or function request; a bad user token is refused with
 *  `onBadToken`. */
export function identifyCaller(
  state: StandinState,
  request: StandinRequest,
  onBadToken: (reason: TokenProblem) => HttpError,
): Caller {
  const token = bearerToken(request);
  if (token === undefined || token === state.anonKey) return { role: "anon" };
  const check = checkAccessToken(state, token);
  if (!check.ok) throw onBadToken(check.reason);
  return { role: "authenticated", claims: check.claims };
}

/** The caller as the database sees it: its role and the claims auth.uid() reads. */
export function asDatabaseCaller(caller: Caller): Pick<Script, "role" | "claims"> {
  return caller.role === "anon"
    ? { role: "anon", claims: { role: "anon" } }
    : { role: "authenticated", claims: { ...caller.claims } };
}

export function callerId(caller: Caller): string | null {
  return caller.role === "authenticated" ? caller.claims.sub : null;
}
