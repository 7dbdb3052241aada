// Browser sign-in with Google or Apple: the hosted service's authorisation address, opened by the
// caller in the system browser. The answer comes back as a deep link with a code that only this
// window's pending sign-in, with its verifier, can redeem.
import { serviceClient } from "../service/client";
import { WEB_APP_URL } from "../service/settings";
import { readCodeVerifier } from "./code-verifier";
import { startPendingSignIn, type SignInProvider } from "./pending-sign-in";

export type { SignInProvider } from "./pending-sign-in";

/** The web application's page that hands a browser sign-in back to the desktop app. */
export const DESKTOP_CALLBACK_URL = `${WEB_APP_URL}/auth/desktop-callback`;

export type ProviderSignInStart = { url: string } | { error: string | null };

export async function startProviderSignIn(provider: SignInProvider): Promise<ProviderSignInStart> {
  const { data, error } = await serviceClient.auth.signInWithOAuth({
    provider,
    options: {
      redirectTo: DESKTOP_CALLBACK_URL,
      skipBrowserRedirect: true,
      queryParams: { prompt: "select_account" },
    },
  });
  if (error || !data.url) return { error: error?.message ?? null };
  const verifier = readCodeVerifier();
  if (verifier === null) return { error: null };
  startPendingSignIn(provider, verifier);
  return { url: data.url };
}
