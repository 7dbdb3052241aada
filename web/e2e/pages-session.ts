// One run of page tests against a stand-in: its own stand-in, the pages built against it and
// served on 127.0.0.1, and a Chromium; `startSignedOut` puts the browser back to a fresh state.
import { startStandin, type Standin } from "../../tools/service-standin";
import { launchChromium, type Chromium } from "../build/chromium";
import { buildPagesFor } from "./standin-pages";
import { serveDirectory, type StaticServer } from "./static-server";

export interface PagesSession {
  standin: Standin;
  server: StaticServer;
  chromium: Chromium;
  /** Closes every page and forgets what the pages stored: every test starts signed out. */
  startSignedOut(): Promise<void>;
  close(): Promise<void>;
}

export async function startPagesSession(viewport: {
  width: number;
  height: number;
}): Promise<PagesSession> {
  const standin = await startStandin();
  const pages = await buildPagesFor(standin);
  const server = await serveDirectory(pages.directory);
  const chromium = await launchChromium(viewport);
  return {
    standin,
    server,
    chromium,
    async startSignedOut() {
      for (const page of chromium.context.pages()) await page.close();
      const blank = await chromium.context.newPage();
      await blank.goto(`${server.origin}/brand/fonts/fonts.css`);
      await blank.evaluate(() => localStorage.clear());
      await blank.close();
    },
    async close() {
      await chromium.close();
      await server.close();
      pages.remove();
      await standin.close();
    },
  };
}
