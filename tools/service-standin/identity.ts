// Who a request speaks for: the public client key alone (anonymous) or a signed-in user's token.
import { bearerToken, header, HttpError, type StandinRequest } from "./http";
import type { AccessClaims } from "./jwt";
import type { StandinState } from "./state";

export type Caller = { role: "anon" } | { role: "authenticated"; claims: AccessClaims };

/** Every service path needs the public client key in "apikey". */
export function requireApiKey(state: StandinState, request: StandinRequest): void {
  const key = header(request, "apikey");
  if (!key) throw new HttpError(401, { message: "No API key found in request" });
  if (key !== state.anonKey) throw new HttpError(401, { message: "Invalid API key" });
}

export type TokenCheck =
  { ok: true; claims: AccessClaims } | { ok: false; reason: "malformed" | "signature" | "expired" };

export function checkAccessToken(state: StandinState, token: string): TokenCheck {
  return state.jwt.verify(token, state.clock.nowSeconds());
}

/** The caller of a table or function request; a bad user token is refused with `onBadToken`. */
export function identifyCaller(
  state: StandinState,
  request: StandinRequest,
  onBadToken: (reason: "malformed" | "signature" | "expired") => HttpError,
): Caller {
  const token = bearerToken(request);
  if (token === undefined || token === state.anonKey) return { role: "anon" };
  const check = checkAccessToken(state, token);
  if (!check.ok) throw onBadToken(check.reason);
  return { role: "authenticated", claims: check.claims };
}
