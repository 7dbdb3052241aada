// One run of page tests against a stand-in: its own stand-in, the pages built against it and
// served on 127.0.0.1, and a Chromium; `startSignedOut` puts the browser back to a fresh state and
// `open` opens a page whose errors are collected.
import type { Page } from "playwright-core";
import { startStandin, type Standin } from "../../tools/service-standin";
import { launchChromium, type Chromium } from "../build/chromium";
import { DesktopHost, type DesktopHostOptions } from "./desktop-host";
import { watchForFailures } from "./failure-record";
import { buildPagesFor } from "./standin-pages";
import { serveDirectory, type StaticServer } from "./static-server";

export interface Viewport {
  width: number;
  height: number;
}

export interface OpenOptions {
  /** The page's size; the session's own unless told. */
  viewport?: Viewport;
  /** Leaves What's New unseen, so that it opens by itself once signed in. */
  whatsNewUnseen?: boolean;
  /** Runs before the first navigation: a bridge double, further init scripts. */
  prepare?: (page: Page) => Promise<unknown>;
  /** Puts the page on Playwright's clock, which the test moves. */
  clock?: boolean;
}

export interface PagesSession {
  standin: Standin;
  server: StaticServer;
  chromium: Chromium;
  /** What the pages opened by `open` threw since `startSignedOut`. */
  readonly failures: string[];
  /** Closes every page and forgets what the pages stored: every test starts signed out. */
  startSignedOut(): Promise<void>;
  /** Opens `path` (like "/login") in a new page. */
  open(path: string, options?: OpenOptions): Promise<Page>;
  /** Lets the served pages read and write the clipboard. */
  allowClipboard(): Promise<void>;
  close(): Promise<void>;
}

export async function startPagesSession(viewport: Viewport): Promise<PagesSession> {
  const standin = await startStandin();
  const pages = await buildPagesFor(standin);
  const server = await serveDirectory(pages.directory);
  const chromium = await launchChromium(viewport);
  const unwatch = watchForFailures({
    context: chromium.context,
    requests: () => standin.control.requests(),
  });
  const failures: string[] = [];
  // The clock belongs to the browser context that every page shares: once installed it stays, so
  // each test sets it back to the real time and lets it run.
  let clockInstalled = false;
  return {
    standin,
    server,
    chromium,
    failures,
    async startSignedOut() {
      failures.length = 0;
      for (const page of chromium.context.pages()) await page.close();
      if (clockInstalled) {
        await chromium.context.clock.setSystemTime(new Date());
        await chromium.context.clock.resume();
      }
      const blank = await chromium.context.newPage();
      await blank.goto(`${server.origin}/brand/fonts/fonts.css`);
      await blank.evaluate(() => {
        localStorage.clear();
        sessionStorage.clear();
      });
      await blank.close();
    },
    async open(
      path,
      { viewport: size = viewport, whatsNewUnseen = false, prepare, clock = false } = {},
    ) {
      const page = await chromium.context.newPage();
      await page.setViewportSize(size);
      page.on("pageerror", (error) => failures.push(`page error: ${error.message}`));
      if (clock) {
        await page.clock.install();
        clockInstalled = true;
      }
      await prepare?.(page);
      if (!whatsNewUnseen) {
        await page.addInitScript(() =>
          localStorage.setItem("velka_desktop_whats_new_seen_version", "2"),
        );
      }
      await page.goto(`${server.origin}${path}`);
      return page;
    },
    allowClipboard() {
      return chromium.context.grantPermissions(["clipboard-read", "clipboard-write"], {
        origin: server.origin,
      });
    },
    async close() {
      unwatch();
      await chromium.close();
      await server.close();
      pages.remove();
      await standin.close();
    },
  };
}

/** Opens `path` in a new page of `session` with a desktop host attached before its scripts (after
 *  the options' own `prepare`). */
export async function openWithHost(
  session: PagesSession,
  path: string,
  { host: hostOptions, prepare, ...options }: OpenOptions & { host?: DesktopHostOptions } = {},
): Promise<{ page: Page; host: DesktopHost }> {
  let host: DesktopHost | undefined;
  const page = await session.open(path, {
    ...options,
    prepare: async (page) => {
      await prepare?.(page);
      host = await DesktopHost.attach(page, hostOptions);
    },
  });
  return { page, host: host! };
}
