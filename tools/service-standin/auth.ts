// The auth service (/auth/v1): password, refresh-token and code-exchange grants, the signed-in
// user, sign-out, and a provider sign-in page that answers at once for a chosen account.
import { createHash } from "node:crypto";
import { randomToken, type Account } from "./accounts";
import {
  bearerToken,
  empty,
  HttpError,
  isRecord,
  json,
  readJson,
  type StandinRequest,
  type StandinResponse,
} from "./http";
import { checkAccessToken } from "./identity";
import type { AccessClaims } from "./jwt";
import type { StandinState } from "./state";

export const AUTH_PREFIX = "/auth/v1";
const API_VERSION_HEADERS = { "X-Supabase-Api-Version": "2024-01-01" };
const FLOW_STATE_LIFETIME_MS = 5 * 60 * 1000;

function authError(status: number, code: string, message: string): HttpError {
  return new HttpError(status, { code, message }, API_VERSION_HEADERS);
}

export function userJson(account: Account, nowIso: string): Record<string, unknown> {
  return {
    id: account.id,
    aud: "authenticated",
    role: "authenticated",
    email: account.email,
    email_confirmed_at: account.createdAt,
    phone: "",
    confirmed_at: account.createdAt,
    last_sign_in_at: account.lastSignInAt,
    app_metadata: { provider: "email", providers: ["email"] },
    user_metadata: {},
    identities: [],
    created_at: account.createdAt,
    updated_at: nowIso,
    is_anonymous: false,
  };
}

/** A fresh access token for a session of `account`, with the session's new refresh token. */
function sessionAnswer(
  state: StandinState,
  account: Account,
  sessionId: string,
  refreshToken: string,
) {
  const now = state.clock.nowSeconds();
  const claims: AccessClaims = {
    sub: account.id,
    email: account.email,
    role: "authenticated",
    aud: "authenticated",
    session_id: sessionId,
    iat: now,
    exp: now + state.accessTokenTtlSeconds,
    iss: `${state.baseUrl}${AUTH_PREFIX}`,
  };
  return {
    access_token: state.jwt.sign(claims),
    token_type: "bearer",
    expires_in: state.accessTokenTtlSeconds,
    expires_at: claims.exp,
    refresh_token: refreshToken,
    user: userJson(account, state.nowIso()),
  };
}

async function signIn(state: StandinState, account: Account) {
  const signedIn = await state.accounts.recordSignIn(account.id, state.nowIso());
  const { sessionId, refreshToken } = await state.accounts.openSession(account.id);
  return sessionAnswer(state, signedIn, sessionId, refreshToken);
}

function textField(body: unknown, name: string): string | undefined {
  if (!isRecord(body)) return undefined;
  const value = body[name];
  return typeof value === "string" && value !== "" ? value : undefined;
}

async function passwordGrant(state: StandinState, body: unknown): Promise<StandinResponse> {
  const email = textField(body, "email");
  const password = textField(body, "password");
  if (!email || !password) {
    throw authError(400, "validation_failed", "You must provide either an email or phone number");
  }
  const account = await state.accounts.withPassword(email, password);
  if (!account) throw authError(400, "invalid_credentials", "Invalid login credentials");
  return json(200, await signIn(state, account), API_VERSION_HEADERS);
}

async function refreshGrant(state: StandinState, body: unknown): Promise<StandinResponse> {
  const token = textField(body, "refresh_token");
  const outcome = token
    ? await state.accounts.spendRefreshToken(token)
    : { ok: false as const, reason: "not_found" as const };
  if (!outcome.ok && outcome.reason === "already_used") {
    throw authError(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
  }
  if (!outcome.ok) {
    throw authError(
      400,
      "refresh_token_not_found",
      "Invalid Refresh Token: Refresh Token Not Found",
    );
  }
  const account = await state.accounts.byId(outcome.userId);
  if (!account) throw authError(404, "user_not_found", "User not found");
  const refreshToken = await state.accounts.issueRefreshToken(outcome.sessionId);
  return json(
    200,
    sessionAnswer(state, account, outcome.sessionId, refreshToken),
    API_VERSION_HEADERS,
  );
}

export function codeChallengeFor(verifier: string, method: "s256" | "plain"): string {
  return method === "plain"
    ? verifier
    : createHash("sha256").update(verifier, "utf8").digest("base64url");
}

async function codeGrant(state: StandinState, body: unknown): Promise<StandinResponse> {
  const code = textField(body, "auth_code");
  const verifier = textField(body, "code_verifier");
  if (!code || !verifier) {
    throw authError(
      400,
      "validation_failed",
      "invalid request: both auth code and code verifier should be non-empty",
    );
  }
  const flowNotFound = () =>
    authError(404, "flow_state_not_found", "invalid flow state, no valid flow state found");
  const flow = await state.accounts.flowState(code);
  if (!flow || flow.expiresAtMs <= state.clock.nowMs()) throw flowNotFound();
  if (codeChallengeFor(verifier, flow.method) !== flow.codeChallenge) {
    throw authError(
      403,
      "bad_code_verifier",
      "code challenge does not match previously saved code verifier",
    );
  }
  const account = await state.accounts.byId(flow.userId);
  if (!account) throw authError(404, "user_not_found", "User not found");
  if (!(await state.accounts.spendFlowState(code))) throw flowNotFound();
  return json(200, await signIn(state, account), API_VERSION_HEADERS);
}

async function tokenEndpoint(
  state: StandinState,
  request: StandinRequest,
): Promise<StandinResponse> {
  if (request.method !== "POST") throw authError(405, "method_not_allowed", "Method not allowed");
  const body = readJson(request);
  switch (request.url.searchParams.get("grant_type")) {
    case "password":
      return passwordGrant(state, body);
    case "refresh_token":
      return refreshGrant(state, body);
    case "pkce":
      return codeGrant(state, body);
    default:
      throw authError(400, "validation_failed", "unsupported_grant_type");
  }
}

/** The signed-in caller's live session, or the error the service gives. */
async function requireUserToken(
  state: StandinState,
  request: StandinRequest,
): Promise<AccessClaims> {
  const token = bearerToken(request);
  if (!token || token === state.anonKey) {
    throw authError(401, "no_authorization", "This endpoint requires a valid Bearer token");
  }
  const check = checkAccessToken(state, token);
  if (!check.ok) {
    const detail =
      check.reason === "expired" ? "token is expired" : "unable to parse or verify signature";
    throw authError(403, "bad_jwt", `invalid JWT: ${detail}`);
  }
  if (!(await state.accounts.sessionIsLive(check.claims.session_id))) {
    throw authError(
      403,
      "session_not_found",
      "Session from session_id claim in JWT does not exist",
    );
  }
  return check.claims;
}

async function userEndpoint(
  state: StandinState,
  request: StandinRequest,
): Promise<StandinResponse> {
  const claims = await requireUserToken(state, request);
  const account = await state.accounts.byId(claims.sub);
  if (!account) throw authError(404, "user_not_found", "User from sub claim in JWT does not exist");
  return json(200, userJson(account, state.nowIso()), API_VERSION_HEADERS);
}

async function logoutEndpoint(
  state: StandinState,
  request: StandinRequest,
): Promise<StandinResponse> {
  const claims = await requireUserToken(state, request);
  const scope = request.url.searchParams.get("scope") ?? "global";
  await state.accounts.revokeSessions(claims.sub, claims.session_id, scope);
  return empty(204);
}

function withCallbackParams(
  redirectTo: string,
  params: URLSearchParams,
  inFragment: boolean,
): string {
  const target = new URL(redirectTo);
  if (inFragment) {
    target.hash = params.toString();
  } else {
    for (const [key, value] of params) target.searchParams.set(key, value);
  }
  return target.toString();
}

/** The provider's sign-in, collapsed into one answer: the account chosen for the provider signs
 *  in at once, and the browser is sent back to `redirect_to` with a code (code flow) or the
 *  tokens in the fragment (implicit flow). No account chosen: the sign-in was cancelled. */
async function authorizeEndpoint(
  state: StandinState,
  request: StandinRequest,
): Promise<StandinResponse> {
  const params = request.url.searchParams;
  const provider = params.get("provider") ?? "";
  const redirectTo = params.get("redirect_to");
  if (!redirectTo || !/^https?:\/\//.test(redirectTo)) {
    throw authError(400, "validation_failed", "redirect_to must be an absolute http(s) address");
  }
  const challenge = params.get("code_challenge");
  const method = params.get("code_challenge_method") === "plain" ? "plain" : "s256";
  const codeFlow = challenge !== null && challenge !== "";
  const account = await state.accounts.providerAccount(provider);
  let location: string;
  if (!account) {
    const failure = new URLSearchParams({
      error: "access_denied",
      error_description: `The ${provider || "provider"} sign-in was cancelled`,
    });
    location = withCallbackParams(redirectTo, failure, !codeFlow);
  } else if (codeFlow) {
    const code = randomToken(16);
    await state.accounts.addFlowState(code, {
      userId: account.id,
      codeChallenge: challenge,
      method,
      expiresAtMs: state.clock.nowMs() + FLOW_STATE_LIFETIME_MS,
    });
    location = withCallbackParams(redirectTo, new URLSearchParams({ code }), false);
  } else {
    const session = await signIn(state, account);
    const tokens = new URLSearchParams({
      access_token: session.access_token,
      expires_at: String(session.expires_at),
      expires_in: String(session.expires_in),
      refresh_token: session.refresh_token,
      token_type: "bearer",
    });
    location = withCallbackParams(redirectTo, tokens, true);
  }
  return empty(302, { Location: location });
}

export async function handleAuth(
  state: StandinState,
  request: StandinRequest,
): Promise<StandinResponse> {
  const route = request.url.pathname.slice(AUTH_PREFIX.length);
  switch (route) {
    case "/token":
      return tokenEndpoint(state, request);
    case "/user":
      return userEndpoint(state, request);
    case "/logout":
      return logoutEndpoint(state, request);
    case "/authorize":
      return authorizeEndpoint(state, request);
    default:
      throw authError(404, "not_found", `No auth route ${route}`);
  }
}
