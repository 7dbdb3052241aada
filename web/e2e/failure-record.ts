// What a failed page test leaves behind: a screenshot of every open page, the pages' console
// lines and the requests the stand-in saw, in e2e/screenshots/failures/<file>/<test>/. Suites
// register their browser with `watchForFailures`; the set-up file `keep-failures.ts` records
// every registered browser when a test fails.
import { mkdirSync, rmSync, writeFileSync } from "node:fs";
import { basename, join } from "node:path";
import type { BrowserContext, Page } from "playwright-core";
import type { LoggedRequest } from "../../tools/service-standin/state";

export interface Watched {
  context: BrowserContext;
  /** The stand-in's request log, when the suite has a stand-in. */
  requests?: () => LoggedRequest[];
}

interface Watch extends Watched {
  console: string[];
}

const watches = new Set<Watch>();
const FAILURES = join(__dirname, "screenshots", "failures");
/** Query parameters whose values are never written out. */
const SECRET_PARAMETER = /token|key|secret|password|code/i;

/** Keeps the console lines of `watched`'s pages until it is unwatched; answers the unwatch. */
export function watchForFailures(watched: Watched): () => void {
  const watch: Watch = { ...watched, console: [] };
  const listen = (page: Page) => {
    page.on("console", (message) => {
      const { url } = message.location();
      watch.console.push(`${message.type()}: ${message.text()}${url ? ` (${url})` : ""}`);
    });
    page.on("pageerror", (error) => watch.console.push(`page error: ${error.message}`));
  };
  watched.context.pages().forEach(listen);
  watched.context.on("page", listen);
  watches.add(watch);
  return () => {
    watched.context.off("page", listen);
    watches.delete(watch);
  };
}

/** Forgets the console lines kept so far: each test's record starts with the test. */
export function startFailureRecords(): void {
  for (const watch of watches) watch.console.length = 0;
}

/** One line per request, secrets in the query left out. */
export function requestLines(requests: LoggedRequest[]): string[] {
  return requests.map(({ method, path, query }) => {
    const parameters = new URLSearchParams(query);
    for (const name of new Set(parameters.keys())) {
      if (SECRET_PARAMETER.test(name)) parameters.set(name, "[hidden]");
    }
    const shown = parameters.toString();
    return `${method} ${path}${shown ? `?${shown}` : ""}`;
  });
}

const fileName = (text: string) => text.replace(/[^\w.-]+/g, "-").slice(0, 120);

/** Writes the record of the failed test `testName` of `testFile`; answers its folder. */
export async function recordFailure(testFile: string, testName: string): Promise<string> {
  const folder = join(FAILURES, fileName(basename(testFile)), fileName(testName));
  rmSync(folder, { recursive: true, force: true });
  mkdirSync(folder, { recursive: true });
  let index = 0;
  for (const watch of watches) {
    for (const page of watch.context.pages()) {
      index += 1;
      await page
        .screenshot({ path: join(folder, `page-${index}.png`), fullPage: true, timeout: 10_000 })
        .catch((error: unknown) => watch.console.push(`no screenshot of page ${index}: ${error}`));
    }
    writeFileSync(join(folder, "console.txt"), watch.console.join("\n") + "\n", { flag: "a" });
    if (watch.requests) {
      writeFileSync(
        join(folder, "requests.txt"),
        requestLines(watch.requests()).join("\n") + "\n",
        {
          flag: "a",
        },
      );
    }
  }
  return folder;
}
