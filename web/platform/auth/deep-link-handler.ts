// Acts on a list of deep links: a browser sign-in coming back, or an integration's authorisation
// callback, which is handed to the page that waits for it as a window event.
//
// A browser sign-in completes only through velka://auth/callback?code=..., exchanged with the
// verifier of the sign-in this window started (pending-sign-in.ts): within 10 minutes, once, and
// never while a user is signed in. Tokens carried in a link are never taken. A code that the
// window's verifier does not redeem changes nothing and leaves the sign-in waiting for its own. An
// error callback reaches the sign-in page only while such a sign-in waits. An integration's
// callback is handed on only with a state that a sign-in of this page made for that provider and
// that has not been used (oauth-state.ts).
import type { ServiceClient } from "../service/client";
import {
  carriesTokens,
  parseCalendarCallback,
  parseNotesExportCallback,
  parseOAuthError,
  parseSignInCode,
  parseTaskCallback,
} from "./deep-link-parsing";
import type { PendingSignIn } from "./pending-sign-in";

export const CALENDAR_OAUTH_CALLBACK = "calendar-oauth-callback";
export const TASK_OAUTH_CALLBACK = "task-oauth-callback";
export const NOTE_EXPORT_OAUTH_CALLBACK = "note-export-oauth-callback";
export const OAUTH_CALLBACK_ERROR = "oauth-callback-error";

/** The window's browser sign-in as the handler sees it. */
export interface SignInFlows {
  /** The sign-in that waits for its code at `now`, or null. */
  waiting: (now: number) => PendingSignIn | null;
  /** Hands the flow's verifier to the service client for the exchange of a code. */
  armVerifier: (flow: PendingSignIn) => void;
  finish: (flow: PendingSignIn) => void;
  drop: () => void;
}

export interface DeepLinkDependencies {
  auth: Pick<ServiceClient["auth"], "getSession" | "exchangeCodeForSession">;
  signIns: SignInFlows;
  now: () => number;
  focusMainWindow: () => Promise<void>;
  isDuplicateDeepLink: (url: string) => Promise<boolean>;
  takeOAuthState: (provider: string, state: string) => boolean;
  dispatch: (name: string, detail: unknown) => void;
}

/** Completes the waiting sign-in with the code; false when the link was refused. */
async function acceptSignInCode(code: string, deps: DeepLinkDependencies): Promise<boolean> {
  const { data } = await deps.auth.getSession();
  if (data.session) {
    deps.signIns.drop();
    console.warn("[auth] sign-in link ignored: a user is already signed in");
    return false;
  }
  const flow = deps.signIns.waiting(deps.now());
  if (!flow) {
    console.warn("[auth] sign-in link ignored: no sign-in of this window is waiting");
    return false;
  }
  deps.signIns.armVerifier(flow);
  const { error } = await deps.auth.exchangeCodeForSession(code);
  if (error) {
    console.warn(`[auth] sign-in link refused: its code is not this window's (${error.message})`);
    return false;
  }
  deps.signIns.finish(flow);
  return true;
}

/** An integration's callback: the event that hands it on, and the sign-in it answers. */
interface Callback {
  name: string;
  detail: { provider: string; state: string };
}

function integrationCallback(url: string): Callback | null {
  const calendar = parseCalendarCallback(url);
  if (calendar) return { name: CALENDAR_OAUTH_CALLBACK, detail: calendar };
  const task = parseTaskCallback(url);
  if (task) return { name: TASK_OAUTH_CALLBACK, detail: task };
  const notes = parseNotesExportCallback(url);
  if (notes) return { name: NOTE_EXPORT_OAUTH_CALLBACK, detail: notes };
  return null;
}

/** Handles the links in order and stops at the first one acted upon. */
export async function handleDeepLinks(
  urls: readonly string[],
  deps: DeepLinkDependencies,
): Promise<void> {
  for (const url of urls) {
    void deps.focusMainWindow();
    if (await deps.isDuplicateDeepLink(url)) continue;
    if (carriesTokens(url)) {
      console.warn("[auth] deep link refused: it carries tokens, which are never taken");
      continue;
    }
    const code = parseSignInCode(url);
    if (code !== null) {
      if (await acceptSignInCode(code, deps)) return;
      continue;
    }
    const callback = integrationCallback(url);
    if (callback) {
      const { provider, state } = callback.detail;
      if (deps.takeOAuthState(provider, state)) {
        deps.dispatch(callback.name, callback.detail);
        return;
      }
      console.warn(`[auth] ${callback.name} ignored: no sign-in of this page waits for its state`);
      continue;
    }
    const failure = parseOAuthError(url);
    if (!failure) continue;
    if (deps.signIns.waiting(deps.now())) {
      deps.dispatch(OAUTH_CALLBACK_ERROR, failure);
      return;
    }
    console.warn(`[auth] ${OAUTH_CALLBACK_ERROR} ignored: no sign-in of this window is waiting`);
  }
}
