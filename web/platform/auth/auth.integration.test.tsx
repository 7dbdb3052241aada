import { act, renderHook, waitFor } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../tools/service-standin";
import { installFakeBridge, removeFakeBridge, type FakeBridge } from "../native/testing";
import { PASSWORD, startPageStandin, stopPageStandin } from "../service/page-standin";

let standin: Standin;
let bridge: FakeBridge;
let startupLinks: string[] | null;

beforeAll(async () => {
  standin = await startPageStandin();
});
afterAll(() => stopPageStandin(standin));

beforeEach(() => {
  standin.control.reset();
  standin.control.addUser({ email: "ada@example.com", password: PASSWORD });
  standin.control.addUser({ email: "bob@example.com", password: PASSWORD });
  standin.control.setProviderAccount("google", "ada@example.com");
  sessionStorage.clear();
  startupLinks = null;
  bridge = installFakeBridge({
    label: "main",
    commands: {
      "plugin:deep-link|get_current": () => startupLinks,
      "plugin:window|get_all_windows": () => ["main"],
      "plugin:window|unminimize": () => null,
      "plugin:window|show": () => null,
      "plugin:window|set_focus": () => null,
    },
  });
  vi.resetModules();
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

afterEach(removeFakeBridge);

/** The provider mounted on freshly loaded modules, with the modules it shares its client with. */
async function mountAuth() {
  const { AuthProvider, useAuth } = await import("./AuthProvider");
  const { serviceClient } = await import("../service/client");
  const { startProviderSignIn } = await import("./sign-in");
  const { result } = renderHook(() => useAuth(), { wrapper: AuthProvider });
  await waitFor(() => expect(result.current.loading).toBe(false));
  return { auth: result, serviceClient, startProviderSignIn };
}

/** What the provider's sign-in page answers: the redirect back to the web application. */
async function providerRedirect(url: string): Promise<URL> {
  const answer = await fetch(url, { redirect: "manual" });
  expect(answer.status).toBe(302);
  return new URL(answer.headers.get("location")!);
}

async function passwordTokens(email: string) {
  const answer = await fetch(`${standin.url}/auth/v1/token?grant_type=password`, {
    method: "POST",
    headers: { "apikey": standin.anonKey, "Content-Type": "application/json" },
    body: JSON.stringify({ email, password: PASSWORD }),
  });
  return (await answer.json()) as { access_token: string; refresh_token: string };
}

function sendLinks(...urls: string[]) {
  act(() => bridge.emit("deep-link://new-url", urls));
}

function requestsTo(query: string) {
  return standin.control.requests().filter((request) => request.query === query);
}

/** Lets pending link handling and service answers settle. */
async function settle() {
  await act(() => new Promise((resolve) => setTimeout(resolve, 150)));
}

describe("deep links against the service", () => {
  it("completes a browser sign-in started here with its code, once", async () => {
    const { auth, startProviderSignIn } = await mountAuth();
    const started = await startProviderSignIn("google");
    if (!("url" in started)) throw new Error(`no sign-in address: ${started.error}`);
    const authorize = new URL(started.url);
    expect(authorize.origin + authorize.pathname).toBe(`${standin.url}/auth/v1/authorize`);
    expect(authorize.searchParams.get("prompt")).toBe("select_account");
    expect(authorize.searchParams.get("code_challenge")).toBeTruthy();

    const callback = await providerRedirect(started.url);
    expect(callback.pathname).toBe("/auth/desktop-callback");
    const link = `velka://auth/callback?code=${callback.searchParams.get("code")}`;
    sendLinks(link);
    await waitFor(() => expect(auth.current.user?.email).toBe("ada@example.com"));
    expect(requestsTo("?grant_type=pkce")).toHaveLength(1);

    sendLinks(link);
    await settle();
    expect(requestsTo("?grant_type=pkce")).toHaveLength(1);
    expect(bridge.argsOf("plugin:window|set_focus").length).toBeGreaterThanOrEqual(2);
  });

  it("signs nobody in with a login link that no sign-in here asked for", async () => {
    const { auth } = await mountAuth();
    const tokens = await passwordTokens("bob@example.com");
    sendLinks(
      `velka://auth/desktop#access_token=${tokens.access_token}&refresh_token=${tokens.refresh_token}`,
    );
    await settle();
    expect(auth.current.user).toBeNull();
    expect(
      standin.control.requests().filter((request) => request.path === "/auth/v1/user"),
    ).toEqual([]);
  });

  it("never swaps the signed-in account for the one in a link", async () => {
    const { auth, serviceClient, startProviderSignIn } = await mountAuth();
    await serviceClient.auth.signInWithPassword({ email: "ada@example.com", password: PASSWORD });
    await waitFor(() => expect(auth.current.user?.email).toBe("ada@example.com"));
    await startProviderSignIn("google");
    const tokens = await passwordTokens("bob@example.com");
    sendLinks(
      `velka://auth/desktop#access_token=${tokens.access_token}&refresh_token=${tokens.refresh_token}`,
    );
    await settle();
    expect(auth.current.user?.email).toBe("ada@example.com");
  });

  it("hands an integration callback from the start-up links to the waiting page", async () => {
    const { buildOAuthState } = await import("./oauth-state");
    const state = buildOAuthState("todoist");
    startupLinks = [`velka://auth/todoist?code=t-1&state=${state}`];
    const received: unknown[] = [];
    const onCallback = (event: Event) => received.push((event as CustomEvent).detail);
    window.addEventListener("task-oauth-callback", onCallback);
    try {
      await mountAuth();
      await waitFor(() => expect(received).toEqual([{ provider: "todoist", code: "t-1", state }]));
    } finally {
      window.removeEventListener("task-oauth-callback", onCallback);
    }
  });

  it("drops the list snapshots when the session ends without a sign-out", async () => {
    const { auth, serviceClient } = await mountAuth();
    const { saveListSnapshot, readListSnapshot } = await import("./list-snapshots");
    await serviceClient.auth.signInWithPassword({ email: "ada@example.com", password: PASSWORD });
    await waitFor(() => expect(auth.current.user).not.toBeNull());
    saveListSnapshot("actions", { items: ["ada's task"] });
    // The service refuses the refresh token: the client drops the session by itself.
    await fetch(`${standin.url}/__control/reset`, { method: "POST" });
    await act(() => serviceClient.auth.refreshSession());
    await waitFor(() => expect(auth.current.user).toBeNull());
    expect(readListSnapshot("actions")).toBeNull();
  });

  it("signs out at the service and empties the list snapshots", async () => {
    const { auth, serviceClient } = await mountAuth();
    const { saveListSnapshot, readListSnapshot } = await import("./list-snapshots");
    await serviceClient.auth.signInWithPassword({ email: "ada@example.com", password: PASSWORD });
    await waitFor(() => expect(auth.current.user).not.toBeNull());
    saveListSnapshot("notes:active", { items: [1] });
    await act(() => auth.current.signOut());
    expect(auth.current.user).toBeNull();
    expect(readListSnapshot("notes:active")).toBeNull();
    expect(standin.control.requests().map((request) => request.path)).toContain("/auth/v1/logout");
  });
});
