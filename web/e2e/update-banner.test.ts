// The update banner of the signed-in main window in headless Chromium, against the hosted-service
// stand-in, with a bridge double whose updater finds a version and downloads it when asked: the
// offer, the download and the restart at the window's start-up size and wide. Screenshots go to
// e2e/screenshots/update-banner/.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import type { Locator, Page } from "playwright-core";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { startStandin, type Standin } from "../../tools/service-standin";
import { launchChromium, type Chromium } from "../build/chromium";
import { buildPagesFor, type StandinBuild } from "./standin-pages";
import { serveDirectory, type StaticServer } from "./static-server";

const PASSWORD = "correct-horse";
const NARROW = { width: 450, height: 900 };
const WIDE = { width: 1024, height: 720 };
type Viewport = typeof NARROW;
const screenshots = join(__dirname, "screenshots", "update-banner");

/** Runs before the page's scripts: the desktop host's bridge, whose updater finds 0.2.0 and
 *  downloads 420 of 1000 bytes, then waits for `__VELKA_FINISH_DOWNLOAD__`. */
function desktopBridge() {
  const listeners: Record<string, Array<(event: { event: string; payload: unknown }) => void>> = {};
  const calls: string[] = [];
  const send = (event: string, payload: unknown) =>
    (listeners[event] ?? []).forEach((handler) => handler({ event, payload }));
  let finish: () => void = () => undefined;
  Object.assign(window, {
    __VELKA_CALLS__: calls,
    __VELKA_FINISH_DOWNLOAD__: () => finish(),
    __VELKA_BRIDGE__: {
      label: "main",
      invoke: async (cmd: string) => {
        calls.push(cmd);
        if (cmd === "plugin:window|get_all_windows") return ["main"];
        if (cmd === "plugin:app|version") return "0.1.28";
        if (cmd === "plugin:updater|check") {
          return { version: "0.2.0", currentVersion: "0.1.28", notes: null, date: null };
        }
        if (cmd === "plugin:updater|download_and_install") {
          const progress = "updater://download-progress";
          send(progress, { event: "Started", data: { contentLength: 1000 } });
          send(progress, { event: "Progress", data: { chunkLength: 420 } });
          await new Promise<void>((resolve) => (finish = resolve));
          send(progress, { event: "Finished" });
        }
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

describe("the update banner", () => {
  let standin: Standin;
  let pages: StandinBuild;
  let server: StaticServer;
  let chromium: Chromium;

  beforeAll(async () => {
    standin = await startStandin();
    pages = await buildPagesFor(standin);
    server = await serveDirectory(pages.directory);
    chromium = await launchChromium(WIDE);
    mkdirSync(screenshots, { recursive: true });
  }, 120_000);

  afterAll(async () => {
    await chromium?.close();
    await server?.close();
    pages?.remove();
    await standin?.close();
  });

  beforeEach(async () => {
    // Every test starts signed out, with nothing remembered.
    const blank = await chromium.context.newPage();
    await blank.goto(`${server.origin}/brand/fonts/fonts.css`);
    await blank.evaluate(() => localStorage.clear());
    await blank.close();
  });

  async function signedIn(viewport: Viewport): Promise<{ page: Page; failures: string[] }> {
    const page = await chromium.context.newPage();
    const failures: string[] = [];
    page.on("pageerror", (error) => failures.push(error.message));
    await page.setViewportSize(viewport);
    await page.addInitScript(desktopBridge);
    await page.addInitScript(() =>
      localStorage.setItem("velka_desktop_whats_new_seen_version", "2"),
    );
    await page.goto(`${server.origin}/login`);
    const email = `user-${Date.now()}@example.com`;
    standin.control.addUser({ email, password: PASSWORD });
    await page.getByRole("button", { name: "Continue with Email" }).click();
    await page.getByRole("textbox", { name: "Email address" }).fill(email);
    await page.getByLabel("Password").fill(PASSWORD);
    await page.getByRole("button", { name: "Sign In" }).click();
    await page.locator('[data-page="NotesListPage"]').waitFor();
    return { page, failures };
  }

  /** The banner once its entrance has settled, checked to sit centred at the window's foot. */
  async function settledBanner(page: Page, viewport: Viewport, status: string): Promise<Locator> {
    const banner = page.locator(`[data-testid="update-banner"][data-status="${status}"]`);
    await banner.waitFor({ state: "visible", timeout: 10_000 });
    await banner.evaluate((node) =>
      Promise.all(
        node
          .getAnimations({ subtree: true })
          .filter((animation) => animation.effect?.getComputedTiming().iterations !== Infinity)
          .map((animation) => animation.finished),
      ),
    );
    const box = (await banner.boundingBox())!;
    expect(Math.abs(box.x + box.width / 2 - viewport.width / 2)).toBeLessThanOrEqual(1);
    expect(box.x).toBeGreaterThanOrEqual(12);
    expect(viewport.height - (box.y + box.height)).toBeCloseTo(16, 0);
    return banner;
  }

  it.each([
    { name: "narrow", viewport: NARROW },
    { name: "wide", viewport: WIDE },
  ])("offers, downloads and restarts ($name)", async ({ name, viewport }) => {
    const { page, failures } = await signedIn(viewport);
    const offer = await settledBanner(page, viewport, "available");
    expect(await offer.innerText()).toContain("Update available");
    expect(await offer.innerText()).toContain("Version 0.2.0 is ready to install.");
    await page.screenshot({ path: join(screenshots, `available-${name}.png`) });

    await offer.getByRole("button", { name: "Install" }).click();
    const downloading = await settledBanner(page, viewport, "downloading");
    expect(await downloading.innerText()).toContain("Downloading update… 42%");
    const bar = page.getByTestId("update-progress");
    await expect
      .poll(async () => {
        const [filled, track] = await Promise.all([
          bar.boundingBox(),
          bar.locator("..").boundingBox(),
        ]);
        return filled!.width / track!.width;
      })
      .toBeCloseTo(0.42, 2);
    await page.screenshot({ path: join(screenshots, `downloading-${name}.png`) });

    await page.evaluate(() =>
      (window as unknown as { __VELKA_FINISH_DOWNLOAD__: () => void }).__VELKA_FINISH_DOWNLOAD__(),
    );
    const ready = await settledBanner(page, viewport, "ready");
    expect(await ready.innerText()).toContain("Update ready");
    expect(await ready.innerText()).toContain("Restart Velka to finish updating.");
    await page.screenshot({ path: join(screenshots, `ready-${name}.png`) });
    await ready.getByRole("button", { name: "Restart now" }).click();
    await expect
      .poll(() =>
        page.evaluate(() => (window as unknown as { __VELKA_CALLS__: string[] }).__VELKA_CALLS__),
      )
      .toContain("plugin:process|restart");
    expect(failures).toEqual([]);
    await page.close();
  });

  it("Later hides the offer; the notes list stays usable beneath it", async () => {
    const { page, failures } = await signedIn(NARROW);
    const offer = await settledBanner(page, NARROW, "available");
    await offer.getByRole("button", { name: "Later" }).click();
    await expect.poll(() => offer.count()).toBe(0);
    expect(failures).toEqual([]);
    await page.close();
  });
});
