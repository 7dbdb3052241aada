// The sign-in page in Chromium against the service stand-in, as links from outside and a missing
// network meet it: only the code of the browser sign-in this window started signs it in; every
// other link (a stranger's code, a late or replayed one, another flow's, tokens, junk) changes
// nothing and leaves the window's own sign-in waiting; an error link shows only while a sign-in
// waits; a service out of reach is named in the user's words and keeps a stored session.
import { createHash, randomBytes } from "node:crypto";
import type { Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { BROWSER_FAILED_TEXT } from "../account/sign-in-errors";
import { SERVICE_UNREACHABLE_TEXT } from "../platform/service/unreachable";
import type { DesktopHost } from "./desktop-host";
import { openWithHost, type Viewport } from "./pages-session";
import { pagesSuite } from "./pages-suite";
import { PASSWORD, signInByForm } from "./sign-in";

const NARROW = { width: 450, height: 900 };
const WIDE = { width: 1024, height: 720 };
const DEEP_LINK_EVENT = "deep-link://new-url";
const CALLBACK_PAGE = "https://app.example/auth/desktop-callback";
const ELEVEN_MINUTES_MS = 11 * 60 * 1000;
/** The user's own account, which both providers sign in, and a stranger's. */
const USER = "ada@example.com";
const STRANGER = "mallory@example.com";
/** A link that matches nothing the window acts on, logged when no sign-in waits: once it is
 *  logged, every link before it in the same list has been handled. */
const PROBE_LINK = "velka://auth/callback?error=probe";
const PROBE_LOGGED = "[auth] oauth-callback-error ignored: no sign-in of this window is waiting";

interface Window {
  page: Page;
  host: DesktopHost;
  console: string[];
}

describe("sign-in links and a service out of reach", () => {
  const suite = pagesSuite(NARROW, {
    seed: ({ control }) => {
      control.addUser({ email: USER, password: PASSWORD });
      control.addUser({ email: STRANGER, password: PASSWORD });
      control.setProviderAccount("google", USER);
      control.setProviderAccount("apple", USER);
    },
  });

  /** The sign-in page in a window with a desktop host and a clock the test can move. */
  async function openSignIn(viewport: Viewport = NARROW): Promise<Window> {
    const logged: string[] = [];
    const { page, host } = await openWithHost(suite.session, "/login", {
      viewport,
      clock: true,
      prepare: async (page) => {
        page.on("console", (message) => logged.push(message.text()));
      },
    });
    await page.getByRole("button", { name: "Continue with Google" }).waitFor();
    return { page, host, console: logged };
  }

  /** Clicks Google or Apple and answers the address the window asked the browser to open. */
  async function startBrowserSignIn(
    { page, host }: Window,
    provider: "Google" | "Apple",
  ): Promise<string> {
    const before = host.argsOf("plugin:opener|open_url").length;
    await page.getByRole("button", { name: `Continue with ${provider}` }).click();
    return vi.waitFor(() => {
      const calls = host.argsOf("plugin:opener|open_url") as Array<{ url: string }>;
      expect(calls.length).toBe(before + 1);
      return calls.at(-1)!.url;
    });
  }

  /** The code the service's sign-in page hands back for an authorisation address. */
  async function codeOf(authorizeUrl: string): Promise<string> {
    const answer = await fetch(authorizeUrl, { redirect: "manual" });
    return new URL(answer.headers.get("location")!).searchParams.get("code")!;
  }

  /** A code made by a browser sign-in elsewhere, for `provider`'s account, with a verifier of its
   *  own; `spend` redeems it there first. */
  async function codeElsewhere(provider: string, { spend = false } = {}): Promise<string> {
    const verifier = randomBytes(32).toString("base64url");
    const address = new URL(`${suite.standin.url}/auth/v1/authorize`);
    address.search = new URLSearchParams({
      provider,
      redirect_to: CALLBACK_PAGE,
      code_challenge: createHash("sha256").update(verifier).digest("base64url"),
      code_challenge_method: "s256",
    }).toString();
    const code = await codeOf(address.href);
    if (spend) {
      const answer = await fetch(`${suite.standin.url}/auth/v1/token?grant_type=pkce`, {
        method: "POST",
        headers: { "apikey": suite.standin.anonKey, "Content-Type": "application/json" },
        body: JSON.stringify({ auth_code: code, code_verifier: verifier }),
      });
      expect(answer.status).toBe(200);
    }
    return code;
  }

  /** A stranger's own browser sign-in, finished as far as its code. */
  async function strangersCode(): Promise<string> {
    suite.standin.control.setProviderAccount("google", STRANGER);
    const code = await codeElsewhere("google");
    suite.standin.control.setProviderAccount("google", USER);
    return code;
  }

  async function strangersTokenLink(): Promise<string> {
    const answer = await fetch(`${suite.standin.url}/auth/v1/token?grant_type=password`, {
      method: "POST",
      headers: { "apikey": suite.standin.anonKey, "Content-Type": "application/json" },
      body: JSON.stringify({ email: STRANGER, password: PASSWORD }),
    });
    const tokens = (await answer.json()) as { access_token: string; refresh_token: string };
    return `velka://auth/callback#access_token=${tokens.access_token}&refresh_token=${tokens.refresh_token}`;
  }

  const codeLink = (code: string) => `velka://auth/callback?code=${code}`;

  function pkceExchanges(): number {
    return suite.standin.control
      .requests()
      .filter((request) => request.query === "?grant_type=pkce").length;
  }

  async function signedInEmail(page: Page): Promise<string | null> {
    return page.evaluate(() => {
      for (const key of Object.keys(localStorage)) {
        if (!key.endsWith("-auth-token")) continue;
        const stored = JSON.parse(localStorage.getItem(key)!) as { user?: { email?: string } };
        return stored.user?.email ?? null;
      }
      return null;
    });
  }

  /** Each link a window may receive that is not its own sign-in's answer. */
  const FOREIGN_LINKS: Array<[string, () => Promise<string>]> = [
    ["a stranger's code", async () => codeLink(await strangersCode())],
    ["a replayed code", async () => codeLink(await codeElsewhere("google", { spend: true }))],
    ["another provider's flow's code", async () => codeLink(await codeElsewhere("apple"))],
    ["a stranger's tokens in the fragment", () => strangersTokenLink()],
    ["junk", async () => "velka://auth/callback?code=&state=%00%ff#x"],
    [
      "a code on another scheme",
      async () => `https://auth/callback?code=${await codeElsewhere("google")}`,
    ],
  ];

  describe.each(FOREIGN_LINKS)("%s", (_, makeLink) => {
    it("signs nobody in while no sign-in waits, and asks the service nothing", async () => {
      const window = await openSignIn();
      const link = await makeLink();
      suite.standin.control.clearRequests();
      await window.host.emit(DEEP_LINK_EVENT, [link, PROBE_LINK]);
      await vi.waitFor(() => expect(window.console).toContain(PROBE_LOGGED));
      expect(pkceExchanges()).toBe(0);
      expect(await signedInEmail(window.page)).toBeNull();
      expect(new URL(window.page.url()).pathname).toBe("/login");
    });

    it("leaves the waiting sign-in to its own code, which signs the user in", async () => {
      const window = await openSignIn();
      const link = await makeLink();
      const own = await codeOf(await startBrowserSignIn(window, "Google"));
      await window.host.emit(DEEP_LINK_EVENT, [link, codeLink(own)]);
      await window.page.locator('[data-page="NotesListPage"]').waitFor();
      expect(await signedInEmail(window.page)).toBe(USER);
    });
  });

  it("refuses the window's own code once its sign-in is 10 minutes old", async () => {
    const window = await openSignIn();
    const own = await codeOf(await startBrowserSignIn(window, "Google"));
    await window.page.clock.fastForward(ELEVEN_MINUTES_MS);
    suite.standin.control.clearRequests();
    await window.host.emit(DEEP_LINK_EVENT, [codeLink(own), PROBE_LINK]);
    await vi.waitFor(() => expect(window.console).toContain(PROBE_LOGGED));
    expect(pkceExchanges()).toBe(0);
    expect(await signedInEmail(window.page)).toBeNull();
  });

  it("refuses the code of the Google sign-in that the Apple sign-in replaced", async () => {
    const window = await openSignIn();
    const google = await codeOf(await startBrowserSignIn(window, "Google"));
    suite.standin.control.setProviderAccount("apple", USER);
    const apple = await codeOf(await startBrowserSignIn(window, "Apple"));
    await window.host.emit(DEEP_LINK_EVENT, [codeLink(google)]);
    await vi.waitFor(() =>
      expect(window.console.some((line) => line.startsWith("[auth] sign-in link refused"))).toBe(
        true,
      ),
    );
    expect(await signedInEmail(window.page)).toBeNull();
    await window.host.emit(DEEP_LINK_EVENT, [codeLink(apple)]);
    await window.page.locator('[data-page="NotesListPage"]').waitFor();
    expect(await signedInEmail(window.page)).toBe(USER);
  });

  it("completes a sign-in once: its code again, after a sign-out and a new start, is refused", async () => {
    const window = await openSignIn();
    const own = await codeOf(await startBrowserSignIn(window, "Google"));
    await window.host.emit(DEEP_LINK_EVENT, [codeLink(own)]);
    await window.page.locator('[data-page="NotesListPage"]').waitFor();
    await window.page.evaluate(() => {
      for (const key of Object.keys(localStorage)) {
        if (key.endsWith("-auth-token")) localStorage.removeItem(key);
      }
    });
    await window.page.reload();
    await startBrowserSignIn(window, "Google");
    // The same code in a link of its own (the very same link is skipped as a repeat).
    await window.host.emit(DEEP_LINK_EVENT, [`${codeLink(own)}&again=1`]);
    await vi.waitFor(() =>
      expect(window.console.some((line) => line.startsWith("[auth] sign-in link refused"))).toBe(
        true,
      ),
    );
    expect(await signedInEmail(window.page)).toBeNull();
  });

  describe.each([
    ["450 x 900", NARROW],
    ["1024 x 720", WIDE],
  ])("at %s", (_, viewport) => {
    const ERROR_LINK =
      "velka://auth/callback?error=access_denied&error_description=Your+account+is+locked.+Call+us.";

    it("shows an error link only while a sign-in of the window waits, which goes on waiting", async () => {
      const window = await openSignIn(viewport);
      await window.host.emit(DEEP_LINK_EVENT, [ERROR_LINK]);
      await vi.waitFor(() => expect(window.console).toContain(PROBE_LOGGED));
      expect(await window.page.getByRole("alert").count()).toBe(0);

      const own = await codeOf(await startBrowserSignIn(window, "Google"));
      await window.host.emit(DEEP_LINK_EVENT, [`${ERROR_LINK}&again=1`]);
      await window.page
        .getByRole("alert")
        .filter({ hasText: "Your account is locked. Call us." })
        .waitFor();
      await window.host.emit(DEEP_LINK_EVENT, [codeLink(own)]);
      await window.page.locator('[data-page="NotesListPage"]').waitFor();
    });

    it("names a service out of reach for a sign-in in the user's words", async () => {
      const window = await openSignIn(viewport);
      await window.page.route(`${suite.standin.url}/**`, (route) =>
        route.abort("connectionrefused"),
      );
      await window.page.getByRole("button", { name: "Continue with Email" }).click();
      await window.page.getByRole("textbox", { name: "Email address" }).fill(USER);
      await window.page.getByLabel("Password").fill(PASSWORD);
      await window.page.getByRole("button", { name: "Sign In" }).click();
      const alert = window.page.getByRole("alert");
      await alert.filter({ hasText: SERVICE_UNREACHABLE_TEXT }).waitFor();
      expect(await alert.textContent()).toBe(SERVICE_UNREACHABLE_TEXT);
      expect(window.console.some((line) => line.includes("[auth] sign-in request failed"))).toBe(
        true,
      );
    });

    it("says what to do when the browser does not open for Google", async () => {
      const { page } = await openWithHost(suite.session, "/login", {
        viewport,
        host: {
          commands: {
            "plugin:opener|open_url": () => {
              throw new Error("no program opens https addresses");
            },
          },
        },
      });
      await page.getByRole("button", { name: "Continue with Google" }).click();
      await page.getByRole("status").filter({ hasText: BROWSER_FAILED_TEXT }).waitFor();
    });
  });

  it.each([
    ["a new account", ["Sign Up"], "Password (min 6 characters)", "Create Account"],
    ["a reset code", ["Forgot password?"], null, "Send Reset Code"],
  ])("names a service out of reach when asking for %s", async (_, steps, passwordLabel, submit) => {
    const { page } = await openSignIn();
    await page.route(`${suite.standin.url}/**`, (route) => route.abort("connectionrefused"));
    await page.getByRole("button", { name: "Continue with Email" }).click();
    for (const step of steps) await page.getByRole("button", { name: step }).click();
    await page.getByRole("textbox", { name: "Email address" }).fill(USER);
    if (passwordLabel) await page.getByLabel(passwordLabel).fill(PASSWORD);
    await page.getByRole("button", { name: submit }).click();
    await page.getByRole("alert").filter({ hasText: SERVICE_UNREACHABLE_TEXT }).waitFor();
    expect(await page.getByRole("alert").textContent()).toBe(SERVICE_UNREACHABLE_TEXT);
  });

  it("names a service out of reach when checking a code", async () => {
    const { page } = await openSignIn();
    await page.getByRole("button", { name: "Continue with Email" }).click();
    await page.getByRole("button", { name: "Sign Up" }).click();
    await page.getByRole("textbox", { name: "Email address" }).fill("new@example.com");
    await page.getByLabel("Password (min 6 characters)").fill(PASSWORD);
    await page.getByRole("button", { name: "Create Account" }).click();
    await page.getByLabel("Enter 6-digit code").waitFor();
    await page.route(`${suite.standin.url}/**`, (route) => route.abort("connectionrefused"));
    await page.getByLabel("Enter 6-digit code").fill("123456");
    await page.getByRole("button", { name: "Verify & Sign In" }).click();
    await page.getByRole("alert").filter({ hasText: SERVICE_UNREACHABLE_TEXT }).waitFor();
    expect(await page.getByRole("alert").textContent()).toBe(SERVICE_UNREACHABLE_TEXT);
  });

  it("keeps the stored session when its restore cannot reach the service", async () => {
    const window = await openSignIn();
    await signInByForm(window.page, USER, PASSWORD);
    // The network gone, then past the access token's hour (a refresh the clock's jump sets off
    // fails too): the restore after the reload must refresh it.
    const refused: string[] = [];
    await window.page.route(`${suite.standin.url}/**`, (route) => {
      refused.push(route.request().url());
      return route.abort("connectionrefused");
    });
    await window.page.clock.fastForward(2 * 60 * 60 * 1000);
    refused.length = 0;
    await window.page.reload();
    // The client retries the refresh for half a minute before it reports the restore.
    await window.page.locator('[data-page="NotesListPage"]').waitFor({ timeout: 60_000 });
    expect(refused.some((url) => url.includes("grant_type=refresh_token"))).toBe(true);
    expect(await signedInEmail(window.page)).toBe(USER);
    expect(await window.page.getByRole("button", { name: "Continue with Google" }).count()).toBe(0);

    // The network back: the next refresh renews the kept session.
    await window.page.unroute(`${suite.standin.url}/**`);
    await window.page.clock.fastForward(60_000);
    await vi.waitFor(() =>
      expect(
        suite.standin.control
          .requests()
          .some((request) => request.query === "?grant_type=refresh_token"),
      ).toBe(true),
    );
    expect(new URL(window.page.url()).pathname).toBe("/");
  }, 120_000);
});
