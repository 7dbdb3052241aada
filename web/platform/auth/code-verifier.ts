// The PKCE verifier that the service client keeps in local storage while a browser sign-in waits
// for its code. The client deletes it after every exchange, a refused one too, so the pending
// sign-in keeps its own copy and puts it back before each exchange: a forged code then cannot
// spoil the window's real one.
import { SESSION_STORAGE_KEY } from "../service/client";

const CODE_VERIFIER_KEY = `${SESSION_STORAGE_KEY}-code-verifier`;

/** The client's stored verifier item, or null when the client keeps none. */
export function readCodeVerifier(): string | null {
  return window.localStorage.getItem(CODE_VERIFIER_KEY);
}

export function writeCodeVerifier(item: string): void {
  window.localStorage.setItem(CODE_VERIFIER_KEY, item);
}
