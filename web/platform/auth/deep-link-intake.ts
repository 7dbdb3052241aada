// Feeds the window's deep links to the handler: the links the process started with, then every
// link the host passes on later. Only inside the desktop app.
import { isDesktopRuntime } from "../windows/desktop-runtime";
import { serviceClient } from "../service/client";
import { isDuplicateDeepLink } from "./deep-link-dedupe";
import { handleDeepLinks, type DeepLinkDependencies } from "./deep-link-handler";
import { focusMainWindow, getStartupDeepLinks, onDeepLink } from "./deep-link-source";
import { takeOAuthState } from "./oauth-state";
import { writeCodeVerifier } from "./code-verifier";
import { dropPendingSignIn, finishSignIn, waitingSignIn } from "./pending-sign-in";

export const pageDeepLinkDependencies: DeepLinkDependencies = {
  auth: serviceClient.auth,
  signIns: {
    waiting: waitingSignIn,
    armVerifier: (flow) => writeCodeVerifier(flow.verifier),
    finish: finishSignIn,
    drop: dropPendingSignIn,
  },
  now: () => Date.now(),
  focusMainWindow,
  isDuplicateDeepLink,
  takeOAuthState: (provider, state) => takeOAuthState(provider, state),
  dispatch: (name, detail) => window.dispatchEvent(new CustomEvent(name, { detail })),
};

/** Starts both intakes at once; returns the function that stops listening. */
export function startDeepLinkIntake(
  deps: DeepLinkDependencies = pageDeepLinkDependencies,
): () => void {
  if (!isDesktopRuntime()) return () => undefined;
  const handle = (urls: string[]) => {
    handleDeepLinks(urls, deps).catch((error: unknown) =>
      console.error("[auth] deep link failed:", error),
    );
  };
  getStartupDeepLinks()
    .then((urls) => {
      if (urls && urls.length > 0) handle(urls);
    })
    .catch(() => undefined);
  return onDeepLink(handle);
}
