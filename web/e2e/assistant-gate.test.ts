// The assistant's controllers in the built main window: with the user's assistant switch on, a
// Linux desktop mounts neither (no listener for the bar's requests or for dictation, no streaming
// token fetched), while a macOS user agent mounts both.
import type { Page } from "playwright-core";
import { describe, expect, it, vi } from "vitest";
import { DesktopHost } from "./desktop-host";
import { type Viewport } from "./pages-session";
import { pagesSuite } from "./pages-suite";
import { signInNewUser } from "./sign-in";

const NARROW = { width: 450, height: 900 };
const WIDE = { width: 1024, height: 720 };
const CONTROLLER_EVENTS = ["activity://hint", "brimwatch://dictation"];
const TOKEN_PATH = "/functions/v1/assemblyai-token";
const SETTINGS_PATH = "/rest/v1/user_settings";
const SETTLE = { timeout: 15_000, interval: 50 };

/** Runs in the page after the host's bridge is installed: notes every event listened to and
 *  counts the requests under way. */
function recordListening() {
  const bridge = (
    window as unknown as {
      __VELKA_BRIDGE__: { listen: (event: string, handler: unknown) => Promise<unknown> };
    }
  ).__VELKA_BRIDGE__;
  const listened: string[] = [];
  const listen = bridge.listen.bind(bridge);
  bridge.listen = (event, handler) => {
    listened.push(event);
    return listen(event, handler);
  };
  let underWay = 0;
  const send = window.fetch.bind(window);
  window.fetch = (...request) => {
    underWay += 1;
    return send(...request).finally(() => (underWay -= 1));
  };
  Object.assign(window, { __listened: listened, __underWay: () => underWay });
}

function macUserAgent() {
  Object.defineProperty(Navigator.prototype, "userAgent", {
    get: () =>
      "Mozilla/5.0 (Macintosh; Intel Mac OS X 14_2) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/17.2 Safari/605.1.15",
  });
}

const listenedEvents = (page: Page) =>
  page.evaluate(() => (window as unknown as { __listened: string[] }).__listened);
const requestsUnderWay = (page: Page) =>
  page.evaluate(() => (window as unknown as { __underWay: () => number }).__underWay());

describe("the assistant's controllers", () => {
  const suite = pagesSuite(NARROW);

  async function signedIn(viewport: Viewport, mac: boolean): Promise<Page> {
    const page = await suite.session.open("/login", {
      viewport,
      prepare: async (page) => {
        if (mac) await page.addInitScript(macUserAgent);
        await DesktopHost.attach(page);
        await page.addInitScript(recordListening);
      },
    });
    await signInNewUser(page, suite.standin, {
      setUp: (id) =>
        suite.standin.control.insertRows("user_settings", [
          { user_id: id, brimwatch_enabled: true },
        ]),
    });
    return page;
  }

  const tokenRequests = () =>
    suite.standin.control.requests().filter(({ path }) => path === TOKEN_PATH);
  /** The reads of the user's settings row that select `column`. */
  const settingsReads = (column: string) =>
    suite.standin.control
      .requests()
      .filter(
        ({ method, path, query }) =>
          method === "GET" &&
          path === SETTINGS_PATH &&
          new URLSearchParams(query).get("select")?.includes(column),
      );

  it.each([
    ["at the main window's size", NARROW],
    ["wide", WIDE],
  ])("are not mounted on Linux with the assistant switched on, %s", async (_, viewport) => {
    const page = await signedIn(viewport, false);
    expect(await page.evaluate(() => navigator.userAgent)).toContain("Linux");
    // The frame is up, has read the user's settings on signing in and waits for no answer: a
    // gate that read the assistant's switch would have asked and heard by now.
    await vi.waitFor(async () => {
      expect(await listenedEvents(page)).toContain("velka:tray:quick-note");
      expect(settingsReads("theme_mode")).not.toEqual([]);
      expect(settingsReads("system_language")).not.toEqual([]);
      expect(await requestsUnderWay(page)).toBe(0);
    }, SETTLE);
    expect(settingsReads("brimwatch_enabled")).toEqual([]);
    const listened = await listenedEvents(page);
    for (const event of CONTROLLER_EVENTS) expect(listened).not.toContain(event);
    expect(tokenRequests()).toEqual([]);
  });

  it("are mounted on macOS with the assistant switched on", async () => {
    const page = await signedIn(NARROW, true);
    await vi.waitFor(() => expect(settingsReads("brimwatch_enabled")).not.toEqual([]), SETTLE);
    await vi.waitFor(async () => {
      const listened = await listenedEvents(page);
      for (const event of CONTROLLER_EVENTS) expect(listened).toContain(event);
    }, SETTLE);
    await vi.waitFor(() => expect(tokenRequests()).toHaveLength(1), SETTLE);
  });
});
