import type { Session } from "@supabase/supabase-js";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { isDuplicateDeepLink, LAST_DEEP_LINK_KEY } from "./deep-link-dedupe";
import { handleDeepLinks, type DeepLinkDependencies } from "./deep-link-handler";

const TOKEN_LINK = "velka://auth/desktop#access_token=acc-1&refresh_token=ref-1";
const OTHER_TOKEN_LINK = "velka://auth/desktop#access_token=acc-2&refresh_token=ref-2";
const CODE_LINK = "velka://auth/callback?code=code-1";
const OTHER_CODE_LINK = "velka://auth/callback?code=code-2";
const CALENDAR_LINK = "velka://auth/google-calendar?code=abc&state=s1.desktop.google";

/** The states the page's sign-ins wait with: the calendar link's, and one per provider below. */
const WAITING_STATES = ["google", "todoist", "slack"].map((p) => `s1.desktop.${p}`);

function fixture({ signedIn = false, pending = false } = {}) {
  let pendingSignIn = pending;
  const waiting = new Set(WAITING_STATES);
  const session = signedIn ? ({ access_token: "current" } as Session) : null;
  const auth = {
    getSession: vi.fn(async () => ({ data: { session }, error: null })),
    setSession: vi.fn(async () => ({ data: { session: null, user: null }, error: null })),
    exchangeCodeForSession: vi.fn(async () => ({
      data: { session: null, user: null },
      error: null,
    })),
  };
  const deps = {
    auth,
    focusMainWindow: vi.fn(async () => undefined),
    isDuplicateDeepLink: vi.fn(isDuplicateDeepLink),
    takePendingSignIn: () => {
      const was = pendingSignIn;
      pendingSignIn = false;
      return was;
    },
    takeOAuthState: vi.fn(
      (provider: string, state: string) =>
        waiting.delete(state) && state.endsWith(`.desktop.${provider}`),
    ),
    dispatch: vi.fn(),
  };
  return {
    deps,
    auth,
    startSignIn: () => {
      pendingSignIn = true;
    },
    handle: (...urls: string[]) => handleDeepLinks(urls, deps as unknown as DeepLinkDependencies),
  };
}

beforeEach(() => {
  sessionStorage.clear();
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  vi.spyOn(console, "error").mockImplementation(() => undefined);
});

describe("sign-in links", () => {
  it("ignores a token link that arrives while no sign-in was started here", async () => {
    const { auth, handle } = fixture();
    await handle(TOKEN_LINK);
    expect(auth.setSession).not.toHaveBeenCalled();
    expect(console.warn).toHaveBeenCalledWith(
      "[auth] sign-in link ignored: no sign-in was started in this window",
    );
  });

  it("sets the session from the tokens of a started sign-in, once", async () => {
    const { auth, handle } = fixture({ pending: true });
    await handle(TOKEN_LINK);
    await handle(OTHER_TOKEN_LINK);
    expect(auth.setSession).toHaveBeenCalledTimes(1);
    expect(auth.setSession).toHaveBeenCalledWith({ access_token: "acc-1", refresh_token: "ref-1" });
  });

  it("exchanges the code of a started sign-in once; later codes are refused", async () => {
    const { auth, handle, startSignIn } = fixture({ pending: true });
    await handle(CODE_LINK);
    await handle(OTHER_CODE_LINK);
    expect(auth.exchangeCodeForSession).toHaveBeenCalledTimes(1);
    expect(auth.exchangeCodeForSession).toHaveBeenCalledWith("code-1");
    // The same link again is a duplicate even when a new sign-in is pending.
    startSignIn();
    await handle(OTHER_CODE_LINK);
    expect(auth.exchangeCodeForSession).toHaveBeenCalledTimes(1);
  });

  it("never replaces the session of a signed-in user, and drops the pending sign-in", async () => {
    const { auth, handle } = fixture({ signedIn: true, pending: true });
    await handle(TOKEN_LINK, CODE_LINK);
    expect(auth.setSession).not.toHaveBeenCalled();
    expect(auth.exchangeCodeForSession).not.toHaveBeenCalled();
  });

  it("logs a failed session and stays as it was", async () => {
    const { auth, handle } = fixture({ pending: true });
    const failure = new Error("Invalid Refresh Token");
    auth.setSession.mockResolvedValueOnce({
      data: { session: null, user: null },
      error: failure as never,
    });
    await handle(TOKEN_LINK);
    expect(console.error).toHaveBeenCalledWith("[auth] deep-link setSession failed:", failure);
  });

  it("keeps only a digest of the last link in session storage", async () => {
    const { handle } = fixture({ pending: true });
    await handle(TOKEN_LINK);
    const stored = sessionStorage.getItem(LAST_DEEP_LINK_KEY)!;
    expect(stored).toMatch(/^[0-9a-f]{64}$/);
    expect(stored).not.toContain("acc-1");
  });
});

describe("a list of links", () => {
  it("stops at the first link acted upon; the others are neither recorded nor handled", async () => {
    const { deps, auth, handle } = fixture({ pending: true });
    await handle(TOKEN_LINK, CALENDAR_LINK, CODE_LINK);
    expect(auth.setSession).toHaveBeenCalledTimes(1);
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
    [
      "velka://auth/slack?error=access_denied",
      "oauth-callback-error",
      { error: "access_denied", description: "" },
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
