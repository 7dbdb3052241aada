// The hooks every page-test suite against the stand-in shares: one pages session for the suite,
// started before all and closed after all; before each test the browser signed out and the
// stand-in reset (then seeded); after each test, nothing the suite's pages threw.
import { mkdirSync } from "node:fs";
import { afterAll, afterEach, beforeAll, beforeEach, expect } from "vitest";
import type { Standin } from "../../tools/service-standin";
import { startPagesSession, type PagesSession, type Viewport } from "./pages-session";

export interface PagesSuiteOptions {
  /** Lets the served pages read and write the clipboard. */
  clipboard?: boolean;
  /** The folder the suite's screenshots go to, made before all. */
  screenshots?: string;
  /** Puts the suite's rows, users and objects into the freshly reset stand-in before each test. */
  seed?: (standin: Standin) => unknown;
}

export interface PagesSuite {
  readonly session: PagesSession;
  readonly standin: Standin;
}

/** Registers the suite's hooks; the session's pages open at `viewport` unless told. */
export function pagesSuite(
  viewport: Viewport,
  { clipboard = false, screenshots, seed }: PagesSuiteOptions = {},
): PagesSuite {
  let session: PagesSession | undefined;
  const started = () => {
    if (!session) throw new Error("the pages session has not started");
    return session;
  };

  beforeAll(async () => {
    if (screenshots) mkdirSync(screenshots, { recursive: true });
    session = await startPagesSession(viewport);
    if (clipboard) await session.allowClipboard();
  }, 180_000);
  afterAll(() => session?.close());
  beforeEach(async () => {
    const { standin } = started();
    await started().startSignedOut();
    standin.control.reset();
    await seed?.(standin);
  });
  afterEach(() => {
    expect(started().failures).toEqual([]);
  });

  return {
    get session() {
      return started();
    },
    get standin() {
      return started().standin;
    },
  };
}
