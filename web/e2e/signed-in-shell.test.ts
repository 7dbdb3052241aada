// The main window against the hosted-service stand-in in headless Chromium: the route guards, a
// password sign-in, a browser sign-in that comes back as a deep link, the user's settings row
// deciding theme and language, and the What's New dialog at the window's start-up size and wide.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { fr } from "../platform/i18n/locales/fr";
import type { HostCommand } from "./desktop-host";
import { sidewaysOverflow } from "./layout";
import { openWithHost, type Viewport } from "./pages-session";
import { pagesSuite } from "./pages-suite";
import { PASSWORD, signInByForm, signInNewUser } from "./sign-in";

/** The main window's size at start-up, and a window wide enough for the sidebar column. */
const NARROW = { width: 450, height: 900 };
const WIDE = { width: 1024, height: 720 };
const screenshots = join(__dirname, "screenshots");

/** Runs before the page's scripts: a macOS user agent. */
function macUserAgent() {
  Object.defineProperty(Navigator.prototype, "userAgent", {
    get: () =>
      "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_2) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.2 Safari/605.1.15",
  });
}

const binding = (kind: string, keyCode: number, mods: string[], label: string) => ({
  kind,
  keyCode,
  mods,
  label,
});

/** The desktop host's answers to the activity commands, as on macOS. */
const MAC_ACTIVITY_COMMANDS: Record<string, HostCommand> = {
  activity_status: () => ({
    axAuthorized: false,
    brimwatchEnabled: true,
    captureText: false,
    dictationEnabled: true,
    enabled: true,
  }),
  activity_hotkey_status: () => ({
    hud: [binding("chord", 49, ["command"], "⌘ Space")],
    dictation: [binding("hold", 63, [], "Hold Fn")],
    field: [binding("double-tap", 58, [], "Double-tap Left Option")],
    running: false,
  }),
  activity_list_candidates: () =>
    [
      ["The user writes software (uses Visual Studio Code).", "pending"],
      ["The user does design work (uses Figma).", "pending"],
      ["The user uses email heavily for work.", "synced"],
    ].map(([text, status], index) => ({
      id: index + 1,
      createdAt: 1_700_000_000_000 - index,
      text,
      durable: true,
      status,
      dedupeKey: `app:${index}`,
    })),
};

describe("main window against the service", () => {
  const suite = pagesSuite(WIDE);

  it("sends a signed-out window to the sign-in page", async () => {
    const page = await suite.session.open("/notes/1");
    await page.getByRole("button", { name: "Continue with Google" }).waitFor();
    expect(new URL(page.url()).pathname).toBe("/login");
  });

  it("signs a seeded user in; the settings row's theme and language win over the local ones", async () => {
    const user = suite.standin.control.addUser({ email: "ada@example.com", password: PASSWORD });
    suite.standin.control.insertRows("user_settings", [
      { user_id: user.id, theme_mode: "dark", system_language: "fr" },
    ]);
    const page = await suite.session.open("/login");
    await page.evaluate(() => {
      localStorage.setItem("velka_theme_mode", "light");
      localStorage.setItem("velka_system_language", "en");
    });
    await page.reload();
    await page.getByRole("button", { name: "Continue with Email" }).waitFor();
    expect(
      await page.evaluate(() => document.documentElement.getAttribute("data-velka-theme")),
    ).toBe("light");

    await signInByForm(page, "ada@example.com", PASSWORD);
    expect(new URL(page.url()).pathname).toBe("/");
    await page.getByRole("link", { name: fr["Home"] }).waitFor();
    // The theme and the language are read from the row separately: each applies when it arrives.
    const look = () =>
      page.evaluate(() => ({
        dark: document.documentElement.classList.contains("dark"),
        theme: document.documentElement.getAttribute("data-velka-theme"),
        lang: document.documentElement.lang,
        storedTheme: localStorage.getItem("velka_theme_mode"),
        storedLanguage: localStorage.getItem("velka_system_language"),
      }));
    await expect.poll(look).toEqual({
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
  });

  it("completes a Google sign-in that comes back through a deep link", async () => {
    suite.standin.control.addUser({ email: "bob@example.com", password: PASSWORD });
    suite.standin.control.setProviderAccount("google", "bob@example.com");
    const { page, host } = await openWithHost(suite.session, "/");
    await page.getByRole("button", { name: "Continue with Google" }).click();

    const authorizeUrl = await vi.waitFor(() => {
      const [call] = host.argsOf("plugin:opener|open_url") as Array<{ url: string }>;
      expect(call).toBeDefined();
      return call.url;
    });
    expect(authorizeUrl.startsWith(`${suite.standin.url}/auth/v1/authorize?`)).toBe(true);

    // The system browser: the provider signs in and sends it to the web application's page,
    // which hands the code to the desktop app as a deep link.
    const answer = await fetch(authorizeUrl, { redirect: "manual" });
    const code = new URL(answer.headers.get("location")!).searchParams.get("code");
    await host.emit("deep-link://new-url", [`velka://auth/callback?code=${code}`]);

    await page.locator('[data-page="NotesListPage"]').waitFor();
    expect(await page.getByText("bob@example.com").isVisible()).toBe(true);
    const stored = await page.evaluate(() => JSON.stringify(sessionStorage));
    expect(stored).not.toContain(code);
  });
  const assistantOn = (userId: string) =>
    suite.standin.control.insertRows("user_settings", [
      { user_id: userId, brimwatch_enabled: true },
    ]);

  it.each([
    ["450 x 900", NARROW],
    ["1024 x 720", WIDE],
  ])(
    "at %s a Linux window keeps the assistant off although the user's row switches it on",
    async (_, viewport) => {
      const { page, host } = await openWithHost(suite.session, "/login", { viewport });
      expect(await page.evaluate(() => navigator.userAgent)).toContain("Linux");
      await signInNewUser(page, suite.standin, { setUp: assistantOn });

      await page.goto(`${suite.session.server.origin}/activity`);
      await page.locator('[data-page="NotesListPage"]').waitFor();
      expect(new URL(page.url()).pathname).toBe("/");
      if (viewport === NARROW) await page.getByRole("button", { name: "Open menu" }).click();
      await page.getByRole("link", { name: "Home" }).first().waitFor();
      expect(await page.getByRole("link", { name: /Brimwatch/ }).count()).toBe(0);
      const commands = host.calls.map(({ cmd }) => cmd);
      expect(commands.filter((cmd) => cmd.startsWith("activity_"))).toEqual([]);
    },
  );

  it.each([
    ["450 x 900", NARROW],
    ["1024 x 720", WIDE],
  ])("at %s with a macOS user agent the activity page fits the window", async (_, viewport) => {
    const { page } = await openWithHost(suite.session, "/login", {
      viewport,
      prepare: (page) => page.addInitScript(macUserAgent),
      host: { commands: MAC_ACTIVITY_COMMANDS },
    });
    await signInNewUser(page, suite.standin, { setUp: assistantOn });

    await page.goto(`${suite.session.server.origin}/activity`);
    await page.getByRole("switch", { name: "Use Brimwatch" }).waitFor();
    expect(await page.getByRole("button", { name: "Add" }).count()).toBe(2);
    expect(await sidewaysOverflow(page)).toEqual({ page: viewport.width, main: 0 });
    const find = (await page.getByRole("button", { name: "Find memories" }).boundingBox())!;
    expect(find.x + find.width).toBeLessThanOrEqual(viewport.width);
    mkdirSync(screenshots, { recursive: true });
    await page.screenshot({ path: join(screenshots, `activity-${viewport.width}.png`) });
    await page.getByRole("heading", { name: "Added to memory" }).scrollIntoViewIfNeeded();
    await page.screenshot({ path: join(screenshots, `activity-memories-${viewport.width}.png`) });
  });

  function seenVersion(page: Page): Promise<string | null> {
    return page.evaluate(() => localStorage.getItem("velka_desktop_whats_new_seen_version"));
  }

  /** The What's New dialog once it is shown and its entrance has settled, checked to be centred
   *  over the window, inside it, wide enough to read and on top of everything else. */
  async function shownWhatsNew(page: Page, viewport: Viewport) {
    const dialog = page.getByRole("dialog", { name: "What's New" });
    await dialog.waitFor({ state: "visible", timeout: 5_000 });
    await dialog.evaluate((node) =>
      Promise.all(
        node
          .getAnimations({ subtree: true })
          .filter((animation) => animation.effect?.getComputedTiming().iterations !== Infinity)
          .map((animation) => animation.finished),
      ),
    );
    const box = (await dialog.boundingBox())!;
    expect(Math.abs(box.x + box.width / 2 - viewport.width / 2)).toBeLessThanOrEqual(1);
    expect(Math.abs(box.y + box.height / 2 - viewport.height / 2)).toBeLessThanOrEqual(1);
    expect(box.x).toBeGreaterThanOrEqual(0);
    expect(box.y).toBeGreaterThanOrEqual(0);
    expect(box.x + box.width).toBeLessThanOrEqual(viewport.width);
    expect(box.y + box.height).toBeLessThanOrEqual(viewport.height);
    // The drawer's panel is 220 px wide: a dialog drawn inside it would be far narrower.
    expect(box.width).toBeGreaterThanOrEqual(400);
    const onTop = await dialog.evaluate((node) => {
      const rect = node.getBoundingClientRect();
      const hit = document.elementFromPoint(rect.x + rect.width / 2, rect.y + rect.height / 2);
      return node.contains(hit);
    });
    expect(onTop).toBe(true);
    return dialog;
  }

  it.each([
    ["450 x 900, drawer closed", NARROW],
    ["1024 x 720", WIDE],
  ])(
    "at %s What's New opens by itself, centred and usable; Escape marks it seen",
    async (_, viewport) => {
      const page = await suite.session.open("/login", { whatsNewUnseen: true, viewport });
      await signInNewUser(page, suite.standin);
      if (viewport === NARROW) {
        expect(await page.getByTestId("drawer").getAttribute("data-open")).toBe("false");
      }
      expect(await seenVersion(page)).toBeNull();

      const dialog = await shownWhatsNew(page, viewport);
      expect(await seenVersion(page)).toBeNull();
      await page.keyboard.press("Escape");
      await dialog.waitFor({ state: "hidden" });
      expect(await seenVersion(page)).toBe("2");
      expect(await page.getByTestId("whats-new-dot").count()).toBe(0);
    },
  );

  it("at 450 x 900 What's New opens by itself over the open drawer, centred and usable", async () => {
    const page = await suite.session.open("/login", { whatsNewUnseen: true, viewport: NARROW });
    await signInNewUser(page, suite.standin);
    // Opened at once, before or after the dialog shows: a click in the page, not a user's.
    await page
      .getByRole("button", { name: "Open menu" })
      .evaluate((button) => (button as HTMLElement).click());
    expect(await page.getByTestId("drawer").getAttribute("data-open")).toBe("true");

    const dialog = await shownWhatsNew(page, NARROW);
    await dialog.getByRole("button", { name: "Close" }).click();
    await dialog.waitFor({ state: "hidden" });
    expect(await seenVersion(page)).toBe("2");
    expect(await page.getByTestId("whats-new-dot").count()).toBe(0);
  });

  it("at 450 x 900 the drawer's What's New entry opens the dialog, centred and usable", async () => {
    const page = await suite.session.open("/login", { viewport: NARROW });
    await signInNewUser(page, suite.standin);
    await page.getByRole("button", { name: "Open menu" }).click();
    const drawer = page.getByTestId("drawer");
    expect(await drawer.getAttribute("data-open")).toBe("true");
    await drawer.getByRole("button", { name: /What's New/ }).click();

    const dialog = await shownWhatsNew(page, NARROW);
    expect(await drawer.getAttribute("data-open")).toBe("false");
    await dialog.getByRole("button", { name: "Task apps" }).click();
    await page.locator('[data-page="TaskAppsPage"]').waitFor();
    expect(new URL(page.url()).pathname).toBe("/reminders");
    expect(await dialog.count()).toBe(0);
  });
});
