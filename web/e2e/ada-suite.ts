// The set-up of a page-test suite whose tests work as Ada: the shared suite hooks (pages-suite.ts)
// with Ada in the stand-in before each test, and for suites that record takes with a fake engine,
// an empty takes folder, removed again after the test.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterEach } from "vitest";
import { FakeRecordingEngine } from "../recording/fake-recording-engine";
import type { DesktopHost, HostCommand } from "./desktop-host";
import { openWithHost, type Viewport } from "./pages-session";
import { pagesSuite, type PagesSuite, type PagesSuiteOptions } from "./pages-suite";
import { PASSWORD, signInByForm } from "./sign-in";

export const ADA_EMAIL = "ada@example.com";

export interface SuiteOptions extends Pick<PagesSuiteOptions, "clipboard"> {
  /** Gives every test an empty takes folder named with this prefix, and windows a fake engine
   *  recording into it. */
  takesFolderPrefix?: string;
}

export interface WindowOptions {
  /** The fake engine; in a takes suite one recording into the test's folder unless given. */
  engine?: FakeRecordingEngine;
  /** Host commands answered beside the engine's. */
  commands?: Record<string, HostCommand>;
  /** Runs before the host is attached and the first navigation. */
  prepare?: (page: Page) => Promise<unknown>;
  /** Puts the window on Playwright's clock, which the test moves. */
  clock?: boolean;
}

/** `Engine` is the fake engine a window gets: one in takes suites, none elsewhere. */
export interface AdaSuite<Engine extends FakeRecordingEngine | undefined> extends PagesSuite {
  readonly userId: string;
  /** The test's own takes folder (takes suites only). */
  readonly folder: string;
  /** A fresh window at `viewport` with the desktop host, signed in as Ada on the notes list. */
  signedInWindow(
    viewport: Viewport,
    options?: WindowOptions,
  ): Promise<{ page: Page; host: DesktopHost; engine: Engine }>;
}

/** Registers the suite's hooks; the session's pages open at `viewport` unless told. */
export function adaSuite(
  viewport: Viewport,
  options: SuiteOptions & { takesFolderPrefix: string },
): AdaSuite<FakeRecordingEngine>;
export function adaSuite(
  viewport: Viewport,
  options?: SuiteOptions & { takesFolderPrefix?: undefined },
): AdaSuite<undefined>;
export function adaSuite(
  viewport: Viewport,
  { takesFolderPrefix, clipboard }: SuiteOptions = {},
): AdaSuite<FakeRecordingEngine | undefined> {
  let userId = "";
  let folder = "";
  const suite = pagesSuite(viewport, {
    clipboard,
    screenshots: join(__dirname, "screenshots"),
    seed: (standin) => {
      userId = standin.control.addUser({ email: ADA_EMAIL, password: PASSWORD }).id;
      if (takesFolderPrefix) folder = mkdtempSync(join(tmpdir(), takesFolderPrefix));
    },
  });
  if (takesFolderPrefix) afterEach(() => rmSync(folder, { recursive: true, force: true }));

  return {
    get session() {
      return suite.session;
    },
    get standin() {
      return suite.standin;
    },
    get userId() {
      return userId;
    },
    get folder() {
      return folder;
    },
    async signedInWindow(size, { engine, commands, prepare, clock } = {}) {
      const recorder = engine ?? (takesFolderPrefix ? new FakeRecordingEngine(folder) : undefined);
      const { page, host } = await openWithHost(suite.session, "/login", {
        viewport: size,
        prepare,
        clock,
        host: { engine: recorder, commands },
      });
      await signInByForm(page, ADA_EMAIL, PASSWORD);
      return { page, host, engine: recorder };
    },
  };
}

/** Host commands of a device with neither reminders nor Things. */
export const NO_DEVICE_APPS: Record<string, HostCommand> = {
  reminders_available: () => false,
  things_installed: () => false,
};
