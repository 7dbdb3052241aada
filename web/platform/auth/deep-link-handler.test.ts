import { AuthError, type Session } from "@supabase/supabase-js";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { isDuplicateDeepLink, LAST_DEEP_LINK_KEY } from "./deep-link-dedupe";
import { handleDeepLinks, type DeepLinkDependencies } from "./deep-link-handler";
import {
  dropPendingSignIn,
  finishSignIn,
  SIGN_IN_FLOW_TTL_MS,
  startPendingSignIn,
  waitingSignIn,
} from "./pending-sign-in";

const NOW = 1_700_000_000_000;
const OWN_CODE_LINK = "velka://auth/callback?code=own-code";
const FOREIGN_CODE_LINK = "velka://auth/callback?code=foreign-code";
const TOKEN_LINK = "velka://auth/callback#access_token=acc-1&refresh_token=ref-1";
const ERROR_LINK = "velka://auth/callback?error=access_denied&error_description=Call+us+now";
const CALENDAR_LINK = "velka://auth/google-calendar?code=abc&state=s1.desktop.google";

/** The states the page's sign-ins wait with: the calendar link's, and one per provider below. */
const WAITING_STATES = ["google", "todoist", "slack"].map((p) => `s1.desktop.${p}`);

/** The window's own verifier, and the verifier each code was made for at the service. */
const OWN_VERIFIER = '"own-verifier"';
const CODE_VERIFIERS = new Map([
  ["own-code", OWN_VERIFIER],
  ["foreign-code", '"someone-else"'],
]);

function fixture({ signedIn = false, pending = false } = {}) {
  const clock = { now: NOW };
  const waiting = new Set(WAITING_STATES);
  const session = signedIn ? ({ access_token: "current" } as Session) : null;
  const spent = new Set<string>();
  // The client's stored verifier: put there for an exchange, deleted after it whatever its end.
  let stored: string | null = null;
  const auth = {
    getSession: vi.fn(async () => ({ data: { session }, error: null })),
    exchangeCodeForSession: vi.fn(async (code: string) => {
      const verifier = stored;
      stored = null;
      if (spent.has(code) || verifier === null || CODE_VERIFIERS.get(code) !== verifier) {
        return { data: { session: null, user: null }, error: new AuthError("bad code verifier") };
      }
      spent.add(code);
      return { data: { session: { access_token: "new" }, user: {} }, error: null };
    }),
  };
  const signIns = {
    waiting: waitingSignIn,
    armVerifier: vi.fn((flow: { verifier: string }) => {
      stored = flow.verifier;
    }),
    finish: finishSignIn,
    drop: dropPendingSignIn,
  };
  const deps = {
    auth,
    signIns,
    now: () => clock.now,
    focusMainWindow: vi.fn(async () => undefined),
    isDuplicateDeepLink: vi.fn(isDuplicateDeepLink),
    takeOAuthState: vi.fn(
      (provider: string, state: string) =>
        waiting.delete(state) && state.endsWith(`.desktop.${provider}`),
    ),
    dispatch: vi.fn(),
  };
  const startSignIn = () => startPendingSignIn("google", OWN_VERIFIER, clock.now);
  if (pending) startSignIn();
  return {
    deps,
    auth,
    clock,
    startSignIn,
    /** The codes the service redeemed. */
    redeemed: () => [...spent],
    handle: (...urls: string[]) => handleDeepLinks(urls, deps as unknown as DeepLinkDependencies),
  };
}

beforeEach(() => {
  sessionStorage.clear();
  dropPendingSignIn();
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

describe("sign-in links", () => {
  it.each([
    ["a forged code", FOREIGN_CODE_LINK],
    ["tokens in the fragment", TOKEN_LINK],
    ["tokens in the query", "velka://auth/callback?code=own-code&access_token=acc-1"],
    ["a code on another scheme", "https://auth/callback?code=own-code"],
    ["a code on another route", "velka://auth/elsewhere?code=own-code"],
    ["an empty code", "velka://auth/callback?code="],
    ["junk", "velka://%%%"],
    ["no address at all", "not a link"],
  ])("%s signs nobody in and leaves the waiting sign-in to its own code", async (_, url) => {
    const { handle, redeemed } = fixture({ pending: true });
    await handle(url);
    expect(redeemed()).toEqual([]);
    await handle(OWN_CODE_LINK);
    expect(redeemed()).toEqual(["own-code"]);
  });

  it("refuses every code while no sign-in of this window waits", async () => {
    const { auth, handle } = fixture();
    await handle(OWN_CODE_LINK);
    expect(auth.exchangeCodeForSession).not.toHaveBeenCalled();
    expect(console.warn).toHaveBeenCalledWith(
      "[auth] sign-in link ignored: no sign-in of this window is waiting",
    );
  });

  it("completes a sign-in once: its code replayed after a new start is refused", async () => {
    const { auth, handle, startSignIn, redeemed } = fixture({ pending: true });
    await handle(OWN_CODE_LINK);
    expect(redeemed()).toEqual(["own-code"]);
    await handle("velka://auth/callback?code=own-code&again=1");
    expect(auth.exchangeCodeForSession).toHaveBeenCalledTimes(1);
    startSignIn();
    await handle("velka://auth/callback?code=own-code&again=2");
    expect(auth.exchangeCodeForSession).toHaveBeenCalledTimes(2);
    expect(waitingSignIn(NOW)).not.toBeNull();
  });

  it("waits 10 minutes for the code, not a moment longer", async () => {
    const early = fixture({ pending: true });
    early.clock.now = NOW + SIGN_IN_FLOW_TTL_MS - 1;
    await early.handle(OWN_CODE_LINK);
    expect(early.redeemed()).toEqual(["own-code"]);

    sessionStorage.clear();
    const late = fixture({ pending: true });
    late.clock.now = NOW + SIGN_IN_FLOW_TTL_MS;
    await late.handle(OWN_CODE_LINK);
    expect(late.auth.exchangeCodeForSession).not.toHaveBeenCalled();
  });

  it("never replaces the session of a signed-in user, and drops the waiting sign-in", async () => {
    const { auth, handle } = fixture({ signedIn: true, pending: true });
    await handle(OWN_CODE_LINK);
    expect(auth.exchangeCodeForSession).not.toHaveBeenCalled();
    expect(waitingSignIn(NOW)).toBeNull();
  });

  it("keeps only a digest of the last link in session storage", async () => {
    const { handle } = fixture({ pending: true });
    await handle(OWN_CODE_LINK);
    const stored = sessionStorage.getItem(LAST_DEEP_LINK_KEY)!;
    expect(stored).toMatch(/^[0-9a-f]{64}$/);
    expect(stored).not.toContain("own-code");
  });
});

describe("error callbacks", () => {
  it("reach the sign-in page only while a sign-in waits, which keeps waiting", async () => {
    const { deps, handle, redeemed } = fixture({ pending: true });
    await handle(ERROR_LINK);
    expect(deps.dispatch).toHaveBeenCalledWith("oauth-callback-error", {
      error: "access_denied",
      description: "Call us now",
    });
    await handle(OWN_CODE_LINK);
    expect(redeemed()).toEqual(["own-code"]);
  });

  it.each([
    ["no sign-in was started", false],
    ["the sign-in is over 10 minutes old", true],
  ])("are dropped with a warning when %s", async (_, pending) => {
    const { deps, clock, handle } = fixture({ pending });
    clock.now = NOW + SIGN_IN_FLOW_TTL_MS;
    await handle(ERROR_LINK, "velka://auth/slack?error=access_denied");
    expect(deps.dispatch).not.toHaveBeenCalled();
    expect(console.warn).toHaveBeenCalledWith(
      "[auth] oauth-callback-error ignored: no sign-in of this window is waiting",
    );
  });
});

describe("a list of links", () => {
  it("stops at the first link acted upon; the others are neither recorded nor handled", async () => {
    const { deps, handle, redeemed } = fixture({ pending: true });
    await handle(OWN_CODE_LINK, CALENDAR_LINK, FOREIGN_CODE_LINK);
    expect(redeemed()).toEqual(["own-code"]);
    expect(deps.dispatch).not.toHaveBeenCalled();
    expect(deps.isDuplicateDeepLink).toHaveBeenCalledTimes(1);
  });

  it("goes on past a refused sign-in link and a link that matches nothing", async () => {
    const { deps, handle } = fixture();
    await handle(TOKEN_LINK, "velka://auth/other?code=1", CALENDAR_LINK);
    expect(deps.dispatch).toHaveBeenCalledTimes(1);
    expect(deps.dispatch).toHaveBeenCalledWith(
      "calendar-oauth-callback",
      expect.objectContaining({ code: "abc" }),
    );
  });

  it("skips a repeated link but still brings the main window forward", async () => {
    const { deps, handle } = fixture();
    await handle(CALENDAR_LINK);
    await handle(CALENDAR_LINK);
    expect(deps.dispatch).toHaveBeenCalledTimes(1);
    expect(deps.focusMainWindow).toHaveBeenCalledTimes(2);
  });

  it.each([
    [
      "velka://auth/todoist?code=t&state=s1.desktop.todoist",
      "task-oauth-callback",
      { provider: "todoist", code: "t", state: "s1.desktop.todoist" },
    ],
    [
      "velka://auth/slack?code=s&state=s1.desktop.slack",
      "note-export-oauth-callback",
      { provider: "slack", code: "s", state: "s1.desktop.slack" },
    ],
  ])("hands %s to the page that waits for %s", async (url, name, detail) => {
    const { deps, handle } = fixture();
    await handle(url);
    expect(deps.dispatch).toHaveBeenCalledWith(name, detail);
  });
});

describe("integration callbacks and their state", () => {
  it.each([
    ["without a state", "velka://auth/todoist?code=t"],
    ["with a state no sign-in made", "velka://auth/todoist?code=t&state=zz.desktop.todoist"],
    ["with the state of another provider", "velka://auth/linear?code=t&state=s1.desktop.todoist"],
  ])("drops a callback %s, with a warning", async (_, url) => {
    const { deps, handle } = fixture();
    await handle(url);
    expect(deps.dispatch).not.toHaveBeenCalled();
    expect(console.warn).toHaveBeenCalledWith(
      "[auth] task-oauth-callback ignored: no sign-in of this page waits for its state",
    );
  });

  it("hands a state on once: a second code with the same state is dropped", async () => {
    const { deps, handle } = fixture();
    await handle("velka://auth/google-calendar?code=one&state=s1.desktop.google");
    await handle("velka://auth/google-calendar?code=two&state=s1.desktop.google");
    expect(deps.dispatch).toHaveBeenCalledTimes(1);
    expect(deps.dispatch).toHaveBeenCalledWith(
      "calendar-oauth-callback",
      expect.objectContaining({ code: "one" }),
    );
  });

  it("goes on to the next link after a dropped callback", async () => {
    const { deps, handle } = fixture();
    await handle("velka://auth/slack?code=forged&state=x.desktop.slack", CALENDAR_LINK);
    expect(deps.dispatch).toHaveBeenCalledTimes(1);
    expect(deps.dispatch).toHaveBeenCalledWith(
      "calendar-oauth-callback",
      expect.objectContaining({ code: "abc" }),
    );
  });
});
