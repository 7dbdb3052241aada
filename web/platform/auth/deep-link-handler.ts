// Acts on a list of deep links: a browser sign-in coming back, or an integration's authorisation
// callback, which is handed to the page that waits for it as a window event.
//
// A sign-in link (tokens in the fragment, or a code on the sign-in route) is accepted only while a
// browser sign-in started by this page is pending, only once, and never while a user is signed
// in: a link that arrives unasked cannot sign anyone in or swap the signed-in account.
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

function integrationCallback(url: string): { name: string; detail: unknown } | null {
  const calendar = parseCalendarCallback(url);
  if (calendar) return { name: CALENDAR_OAUTH_CALLBACK, detail: calendar };
  const task = parseTaskCallback(url);
  if (task) return { name: TASK_OAUTH_CALLBACK, detail: task };
  const notes = parseNotesExportCallback(url);
  if (notes) return { name: NOTE_EXPORT_OAUTH_CALLBACK, detail: notes };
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
    if (callback) {
      deps.dispatch(callback.name, callback.detail);
      return;
    }
  }
}
