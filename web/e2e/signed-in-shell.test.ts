// The main window against the hosted-service stand-in in headless Chromium: the route guards, a
// password sign-in, a browser sign-in that comes back as a deep link, and the user's settings
// row deciding theme and language.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandin, type Standin } from "../../tools/service-standin";
import { launchChromium, type Chromium } from "../build/chromium";
import { fr } from "../platform/i18n/locales/fr";
import { buildPagesFor, type StandinBuild } from "./standin-pages";
import { serveDirectory, type StaticServer } from "./static-server";

const PASSWORD = "correct-horse";

/** Runs before the page's scripts: the desktop host's bridge, recording calls and keeping the
 *  listeners so that the test can send events. */
function desktopBridge() {
  const listeners: Record<string, Array<(event: { event: string; payload: unknown }) => void>> = {};
  const calls: Array<{ cmd: string; args: unknown }> = [];
  Object.assign(window, {
    __VELKA_CALLS__: calls,
    __VELKA_SEND__: (event: string, payload: unknown) =>
      (listeners[event] ?? []).forEach((handler) => handler({ event, payload })),
    __VELKA_BRIDGE__: {
      label: "main",
      invoke: async (cmd: string, args: unknown) => {
        calls.push({ cmd, args });
        if (cmd === "plugin:window|get_all_windows") return ["main"];
        if (cmd === "plugin:app|version") return "0.1.28";
        return null;
      },
      listen: async (
        event: string,
        handler: (event: { event: string; payload: unknown }) => void,
      ) => {
        (listeners[event] ??= []).push(handler);
        return () => {
          listeners[event] = listeners[event].filter((candidate) => candidate !== handler);
        };
      },
    },
  });
}

describe("main window against the service", () => {
  let standin: Standin;
  let pages: StandinBuild;
  let server: StaticServer;
  let chromium: Chromium;
  let failures: string[];

  beforeAll(async () => {
    standin = await startStandin();
    pages = await buildPagesFor(standin);
    server = await serveDirectory(pages.directory);
    chromium = await launchChromium({ width: 1024, height: 720 });
  }, 120_000);

  afterAll(async () => {
    await chromium?.close();
    await server?.close();
    pages?.remove();
    await standin?.close();
  });

  beforeEach(async () => {
    standin.control.reset();
    failures = [];
    // Every test starts signed out, with nothing remembered.
    for (const page of chromium.context.pages()) await page.close();
    const blank = await chromium.context.newPage();
    await blank.goto(`${server.origin}/brand/fonts/fonts.css`);
    await blank.evaluate(() => {
      localStorage.clear();
      sessionStorage.clear();
    });
    await blank.close();
  });

  async function open(path: string, { desktop = false, seen = true } = {}): Promise<Page> {
    const page = await chromium.context.newPage();
    page.on("pageerror", (error) => failures.push(`page error: ${error.message}`));
    if (desktop) await page.addInitScript(desktopBridge);
    if (seen) {
      await page.addInitScript(() =>
        localStorage.setItem("velka_desktop_whats_new_seen_version", "2"),
      );
    }
    await page.goto(`${server.origin}${path}`);
    return page;
  }

  it("sends a signed-out window to the sign-in page", async () => {
    const page = await open("/notes/1");
    await page.getByRole("button", { name: "Continue with Google" }).waitFor();
    expect(new URL(page.url()).pathname).toBe("/login");
    expect(failures).toEqual([]);
  });

  it("signs a seeded user in; the settings row's theme and language win over the local ones", async () => {
    const user = standin.control.addUser({ email: "ada@example.com", password: PASSWORD });
    standin.control.insertRows("user_settings", [
      { user_id: user.id, theme_mode: "dark", system_language: "fr" },
    ]);
    const page = await open("/login");
    await page.evaluate(() => {
      localStorage.setItem("velka_theme_mode", "light");
      localStorage.setItem("velka_system_language", "en");
    });
    await page.reload();
    await page.getByRole("button", { name: "Continue with Email" }).waitFor();
    expect(
      await page.evaluate(() => document.documentElement.getAttribute("data-velka-theme")),
    ).toBe("light");

    await page.getByRole("button", { name: "Continue with Email" }).click();
    await page.getByRole("textbox", { name: "Email address" }).fill("ada@example.com");
    await page.getByLabel("Password").fill(PASSWORD);
    await page.getByRole("button", { name: "Sign In" }).click();

    await page.locator('[data-page="NotesListPage"]').waitFor();
    expect(new URL(page.url()).pathname).toBe("/");
    await page.getByRole("link", { name: fr["Home"] }).waitFor();
    const look = await page.evaluate(() => ({
      dark: document.documentElement.classList.contains("dark"),
      theme: document.documentElement.getAttribute("data-velka-theme"),
      lang: document.documentElement.lang,
      storedTheme: localStorage.getItem("velka_theme_mode"),
      storedLanguage: localStorage.getItem("velka_system_language"),
    }));
    expect(look).toEqual({
      dark: true,
      theme: "dark",
      lang: "fr",
      storedTheme: "dark",
      storedLanguage: "fr",
    });
    expect(await page.getByText("ada@example.com").isVisible()).toBe(true);

    await page.getByRole("button", { name: fr["Log Out"] }).click();
    await page.getByRole("button", { name: /Google/ }).waitFor();
    expect(new URL(page.url()).pathname).toBe("/login");
    expect(failures).toEqual([]);
  });

  it("completes a Google sign-in that comes back through a deep link", async () => {
    standin.control.addUser({ email: "bob@example.com", password: PASSWORD });
    standin.control.setProviderAccount("google", "bob@example.com");
    const page = await open("/", { desktop: true });
    await page.getByRole("button", { name: "Continue with Google" }).click();

    const opened = await page.waitForFunction(() => {
      const calls = (
        window as unknown as { __VELKA_CALLS__: Array<{ cmd: string; args: { url?: string } }> }
      ).__VELKA_CALLS__;
      return calls.find((call) => call.cmd === "plugin:opener|open_url")?.args.url ?? null;
    });
    const authorizeUrl = (await opened.jsonValue()) as string;
    expect(authorizeUrl.startsWith(`${standin.url}/auth/v1/authorize?`)).toBe(true);

    // The system browser: the provider signs in and sends it to the web application's page,
    // which hands the code to the desktop app as a deep link.
    const answer = await fetch(authorizeUrl, { redirect: "manual" });
    const code = new URL(answer.headers.get("location")!).searchParams.get("code");
    await page.evaluate(
      (link) =>
        (
          window as unknown as { __VELKA_SEND__: (event: string, payload: unknown) => void }
        ).__VELKA_SEND__("deep-link://new-url", [link]),
      `velka://auth/callback?code=${code}`,
    );

    await page.locator('[data-page="NotesListPage"]').waitFor();
    expect(await page.getByText("bob@example.com").isVisible()).toBe(true);
    const stored = await page.evaluate(() => JSON.stringify(sessionStorage));
    expect(stored).not.toContain(code);
    expect(failures).toEqual([]);
  });
});
