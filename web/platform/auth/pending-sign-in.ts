// The browser sign-in this window started and whose answer has not come back yet: its provider,
// when it started, and the PKCE verifier the service client made for it. It waits 10 minutes for
// its code; only a code that this verifier redeems completes it, once. A newer start replaces it.

export const SIGN_IN_FLOW_TTL_MS = 10 * 60 * 1000;

export type SignInProvider = "google" | "apple";

export interface PendingSignIn {
  readonly provider: SignInProvider;
  readonly startedAt: number;
  /** The client's stored verifier item, exactly as the client wrote it. */
  readonly verifier: string;
}

let pending: PendingSignIn | null = null;

export function startPendingSignIn(
  provider: SignInProvider,
  verifier: string,
  now = Date.now(),
): PendingSignIn {
  pending = { provider, startedAt: now, verifier };
  return pending;
}

/** The flow that waits for its code, or null: none started, or it started 10 minutes ago or
 *  more, in which case it is forgotten. */
export function waitingSignIn(now = Date.now()): PendingSignIn | null {
  if (pending && now - pending.startedAt >= SIGN_IN_FLOW_TTL_MS) pending = null;
  return pending;
}

/** Ends `flow` once its code signed the window in; a flow started since stays. */
export function finishSignIn(flow: PendingSignIn): void {
  if (pending === flow) pending = null;
}

/** Forgets any waiting flow (a user is signed in by another road). */
export function dropPendingSignIn(): void {
  pending = null;
}
