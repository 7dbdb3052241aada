// The set-up of a page-test suite whose takes Ada records with a fake engine: one pages session
// for the suite; before each test the browser signed out, the stand-in reset with Ada in it and an
// empty takes folder, removed again after the test.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, beforeEach } from "vitest";
import type { Standin } from "../../tools/service-standin";
import { FakeRecordingEngine } from "../recording/fake-recording-engine";
import type { DesktopHost } from "./desktop-host";
import { openWithHost, startPagesSession, type PagesSession, type Viewport } from "./pages-session";
import { PASSWORD, signInByForm } from "./sign-in";

export const ADA_EMAIL = "ada@example.com";

export interface WindowOptions {
  /** The fake engine; one recording into the test's folder unless given. */
  engine?: FakeRecordingEngine;
  /** Runs before the host is attached and the first navigation, like installing a clock. */
  prepare?: (page: Page) => Promise<unknown>;
}

export interface TakesSuite {
  readonly session: PagesSession;
  readonly standin: Standin;
  /** What the suite's pages threw since the test began. */
  readonly failures: string[];
  readonly userId: string;
  /** The test's own takes folder. */
  readonly folder: string;
  /** A fresh window at `viewport` with the desktop host, signed in as Ada on the notes list. */
  signedInWindow(
    viewport: Viewport,
    options?: WindowOptions,
  ): Promise<{ page: Page; host: DesktopHost; engine: FakeRecordingEngine }>;
}

/** Registers the suite's hooks; `folderPrefix` names the takes folders in the temporary folder. */
export function takesSuite(folderPrefix: string, viewport: Viewport): TakesSuite {
  let session: PagesSession | undefined;
  let userId = "";
  let folder = "";
  const started = () => {
    if (!session) throw new Error("the pages session has not started");
    return session;
  };

  beforeAll(async () => {
    session = await startPagesSession(viewport);
  }, 120_000);
  afterAll(() => session?.close());
  beforeEach(async () => {
    const { standin } = started();
    await started().startSignedOut();
    standin.control.reset();
    userId = standin.control.addUser({ email: ADA_EMAIL, password: PASSWORD }).id;
    folder = mkdtempSync(join(tmpdir(), folderPrefix));
  });
  afterEach(() => rmSync(folder, { recursive: true, force: true }));

  return {
    get session() {
      return started();
    },
    get standin() {
      return started().standin;
    },
    get failures() {
      return started().failures;
    },
    get userId() {
      return userId;
    },
    get folder() {
      return folder;
    },
    async signedInWindow(size, { engine = new FakeRecordingEngine(folder), prepare } = {}) {
      const { page, host } = await openWithHost(started(), "/login", {
        viewport: size,
        prepare,
        host: { engine },
      });
      await signInByForm(page, ADA_EMAIL, PASSWORD);
      return { page, host, engine };
    },
  };
}
