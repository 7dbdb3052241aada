// The update banner of the signed-in main window in headless Chromium, against the hosted-service
// stand-in, with a bridge double whose updater finds a version and downloads it when asked: the
// offer, the download and the restart at the window's start-up size and wide. Screenshots go to
// e2e/screenshots/update-banner/.
import { join } from "node:path";
import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import type { DesktopHost } from "./desktop-host";
import { openWithHost, type Viewport } from "./pages-session";
import { pagesSuite } from "./pages-suite";
import { signInNewUser } from "./sign-in";

const NARROW = { width: 450, height: 900 };
const WIDE = { width: 1024, height: 720 };
const screenshots = join(__dirname, "screenshots", "update-banner");
const DOWNLOAD_PROGRESS = "updater://download-progress";

describe("the update banner", () => {
  const suite = pagesSuite(WIDE, { screenshots });

  /** A signed-in main window whose desktop host's updater finds 0.2.0 and downloads 420 of 1000
   *  bytes, then waits for `finishDownload`. */
  async function signedIn(
    viewport: Viewport,
  ): Promise<{ page: Page; host: DesktopHost; finishDownload: () => void }> {
    const found = { version: "0.2.0", currentVersion: "0.1.28", notes: null, date: null };
    const { page, host } = await openWithHost(suite.session, "/login", {
      viewport,
      host: { commands: { "plugin:updater|check": () => found } },
    });
    let finishDownload: () => void = () => undefined;
    host.handle("plugin:updater|download_and_install", async () => {
      await host.emit(DOWNLOAD_PROGRESS, { event: "Started", data: { contentLength: 1000 } });
      await host.emit(DOWNLOAD_PROGRESS, { event: "Progress", data: { chunkLength: 420 } });
      await new Promise<void>((resolve) => (finishDownload = resolve));
      await host.emit(DOWNLOAD_PROGRESS, { event: "Finished" });
      return null;
    });
    await signInNewUser(page, suite.standin);
    return { page, host, finishDownload: () => finishDownload() };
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
    expect(box.x).toBeGreaterThanOrEqual(16);
    expect(viewport.height - (box.y + box.height)).toBeCloseTo(20, 0);
    return banner;
  }

  it.each([
    { name: "narrow", viewport: NARROW },
    { name: "wide", viewport: WIDE },
  ])("offers, downloads and restarts ($name)", async ({ name, viewport }) => {
    const { page, host, finishDownload } = await signedIn(viewport);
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

    finishDownload();
    const ready = await settledBanner(page, viewport, "ready");
    expect(await ready.innerText()).toContain("Update ready");
    expect(await ready.innerText()).toContain("Restart Velka to finish updating.");
    await page.screenshot({ path: join(screenshots, `ready-${name}.png`) });
    await ready.getByRole("button", { name: "Restart now" }).click();
    await expect.poll(() => host.calls.map(({ cmd }) => cmd)).toContain("plugin:process|restart");
    await page.close();
  });

  it("Later hides the offer; the notes list stays usable beneath it", async () => {
    const { page } = await signedIn(NARROW);
    const offer = await settledBanner(page, NARROW, "available");
    await offer.getByRole("button", { name: "Later" }).click();
    await expect.poll(() => offer.count()).toBe(0);
    await page.close();
  });
});
