// Whether this page started a browser sign-in whose answer has not come back yet. A sign-in link
// is accepted only against such a pending sign-in, and only once.

let pending = false;

export function markSignInPending(): void {
  pending = true;
}

export function isSignInPending(): boolean {
  return pending;
}

/** Consumes the pending sign-in: true once per started sign-in. */
export function takePendingSignIn(): boolean {
  const was = pending;
  pending = false;
  return was;
}
