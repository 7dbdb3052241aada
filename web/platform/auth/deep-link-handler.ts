// Acts on a list of deep links: a browser sign-in coming back, or an integration's authorisation
// callback, which is handed to the page that waits for it as a window event.
//
// A sign-in link (tokens in the fragment, or a code on the sign-in route) is accepted only while a
// browser sign-in started by this page is pending, only once, and never while a user is signed
// in: a link that arrives unasked cannot sign anyone in or swap the signed-in account. An
// integration's callback is handed on only with a state that a sign-in of this page made for that
// provider and that has not been used (oauth-state.ts).
import type { ServiceClient } from "../service/client";
import {
  parseAuthFragment,
  parseCalendarCallback,
  parseNotesExportCallback,
  parseOAuthError,
  parseSignInCode,
  parseTaskCallback,
  type AuthTokens,
} from "./deep-link-parsing";

export const CALENDAR_OAUTH_CALLBACK = "calendar-oauth-callback";
export const TASK_OAUTH_CALLBACK = "task-oauth-callback";
export const NOTE_EXPORT_OAUTH_CALLBACK = "note-export-oauth-callback";
export const OAUTH_CALLBACK_ERROR = "oauth-callback-error";

export interface DeepLinkDependencies {
  auth: Pick<ServiceClient["auth"], "getSession" | "setSession" | "exchangeCodeForSession">;
  focusMainWindow: () => Promise<void>;
  isDuplicateDeepLink: (url: string) => Promise<boolean>;
  takePendingSignIn: () => boolean;
  takeOAuthState: (provider: string, state: string) => boolean;
  dispatch: (name: string, detail: unknown) => void;
}

type SignInLink = { kind: "tokens"; tokens: AuthTokens } | { kind: "code"; code: string };

function signInLinkOf(url: string): SignInLink | null {
  const tokens = parseAuthFragment(url);
  if (tokens) return { kind: "tokens", tokens };
  const code = parseSignInCode(url);
  return code ? { kind: "code", code } : null;
}

/** Completes a pending sign-in with the link; false when the link was refused. */
async function acceptSignIn(link: SignInLink, deps: DeepLinkDependencies): Promise<boolean> {
  const { data } = await deps.auth.getSession();
  if (data.session) {
    deps.takePendingSignIn();
    console.warn("[auth] sign-in link ignored: a user is already signed in");
    return false;
  }
  if (!deps.takePendingSignIn()) {
    console.warn("[auth] sign-in link ignored: no sign-in was started in this window");
    return false;
  }
  if (link.kind === "tokens") {
    const { error } = await deps.auth.setSession(link.tokens);
    if (error) console.error("[auth] deep-link setSession failed:", error);
  } else {
    const { error } = await deps.auth.exchangeCodeForSession(link.code);
    if (error) console.error("[auth] deep-link code exchange failed:", error);
  }
  return true;
}

interface Callback {
  name: string;
  detail: unknown;
  /** The sign-in it answers; an error callback answers none. */
  signIn?: { provider: string; state: string };
}

function callbackOf(name: string, detail: { provider: string; state: string }): Callback {
  return { name, detail, signIn: { provider: detail.provider, state: detail.state } };
}

function integrationCallback(url: string): Callback | null {
  const calendar = parseCalendarCallback(url);
  if (calendar) return callbackOf(CALENDAR_OAUTH_CALLBACK, calendar);
  const task = parseTaskCallback(url);
  if (task) return callbackOf(TASK_OAUTH_CALLBACK, task);
  const notes = parseNotesExportCallback(url);
  if (notes) return callbackOf(NOTE_EXPORT_OAUTH_CALLBACK, notes);
  const failure = parseOAuthError(url);
  if (failure) return { name: OAUTH_CALLBACK_ERROR, detail: failure };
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
    const signIn = signInLinkOf(url);
    if (signIn) {
      if (await acceptSignIn(signIn, deps)) return;
      continue;
    }
    const callback = integrationCallback(url);
    if (callback?.signIn && !deps.takeOAuthState(callback.signIn.provider, callback.signIn.state)) {
      console.warn(`[auth] ${callback.name} ignored: no sign-in of this page waits for its state`);
      continue;
    }
    if (callback) {
      deps.dispatch(callback.name, callback.detail);
      return;
    }
  }
}
