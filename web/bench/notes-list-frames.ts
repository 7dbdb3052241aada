// The notes list with 5,000 notes in headless Chromium against the hosted-service stand-in: the
// time from a navigation to the first page of notes shown, then every page scrolled in, with the
// frames and long tasks of the scrolling.
// Usage: vite-node web/bench/notes-list-frames.ts [note count]   (default 5000)
import type { CDPSession, Page } from "playwright-core";
import { startStandin } from "../../tools/service-standin";
import { launchChromium } from "../build/chromium";
import { buildPagesFor } from "../e2e/standin-pages";
import { serveDirectory } from "../e2e/static-server";
import { PASSWORD, signInByForm } from "../e2e/sign-in";
import { frameIntervals, ms, percentile } from "./bench-page";

const VIEWPORT = { width: 450, height: 900 };
const EMAIL = "bench@example.com";
const HOUR_MS = 3_600_000;
const INSERT_BATCH = 500;
const SCROLL_CAP_MS = 600_000;

interface Probe {
  firstRowAt: number | null;
  longTasks: Array<{ start: number; duration: number }>;
  stamps: number[];
  recording: boolean;
}

/** Runs in the page before its scripts: when the first note row shows, long tasks, and a frame
 *  stamp per animation frame while recording. */
function installProbe() {
  const probe: Probe = { firstRowAt: null, longTasks: [], stamps: [], recording: false };
  Object.assign(window, { __NOTES_BENCH__: probe });
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) {
      probe.longTasks.push({ start: entry.startTime, duration: entry.duration });
    }
  }).observe({ type: "longtask", buffered: true });
  const watch = () => {
    if (probe.firstRowAt === null && document.querySelector("[data-note-id]")) {
      probe.firstRowAt = performance.now();
    }
    if (probe.recording) probe.stamps.push(performance.now());
    requestAnimationFrame(watch);
  };
  requestAnimationFrame(watch);
}

async function cdpMetrics(cdp: CDPSession): Promise<Record<string, number>> {
  const { metrics } = await cdp.send("Performance.getMetrics");
  return Object.fromEntries(metrics.map((metric) => [metric.name, metric.value]));
}

/** The id of the list's last note row. */
function lastRowId(): string | null {
  const groups = document
    .querySelector('[data-testid="notes-scroll"]')!
    .getElementsByTagName("section");
  return groups[groups.length - 1]?.lastElementChild?.getAttribute("data-note-id") ?? null;
}

/** Scrolls the list to its end and answers its last row's id. */
function lastRowAfterScroll(): string | null {
  const area = document.querySelector('[data-testid="notes-scroll"]')!;
  area.scrollTo({ top: area.scrollHeight });
  return lastRowId();
}

const readProbe = (page: Page) =>
  page.evaluate(() => (window as unknown as { __NOTES_BENCH__: Probe }).__NOTES_BENCH__);

async function main() {
  const count = Number(process.argv[2] ?? 5000);
  const standin = await startStandin();
  const pages = await buildPagesFor(standin);
  const server = await serveDirectory(pages.directory);
  const chromium = await launchChromium(VIEWPORT);
  try {
    const { id: userId } = standin.control.addUser({ email: EMAIL, password: PASSWORD });
    const newest = Date.now();
    for (let first = 0; first < count; first += INSERT_BATCH) {
      const rows = Array.from({ length: Math.min(INSERT_BATCH, count - first) }, (_, i) => ({
        user_id: userId,
        title: `Note ${first + i + 1}`,
        recorded_at: new Date(newest - (first + i) * 3 * HOUR_MS).toISOString(),
      }));
      standin.control.insertRows("notes", rows);
    }

    const page = await chromium.context.newPage();
    const cdp = await chromium.context.newCDPSession(page);
    await page.addInitScript(() =>
      localStorage.setItem("velka_desktop_whats_new_seen_version", "2"),
    );
    await page.goto(`${server.origin}/login`);
    await signInByForm(page, EMAIL, PASSWORD);

    // A fresh navigation to the list with the session stored: no list snapshot in memory.
    await page.addInitScript(installProbe);
    await page.addInitScript(`${lastRowId.toString()}; window.lastRowId = lastRowId;`);
    await page.goto(`${server.origin}/`);
    await page.locator("[data-note-id]").first().waitFor({ timeout: 60_000 });
    const shown = await readProbe(page);
    const navigationStart = await page.evaluate(
      () => performance.getEntriesByType("navigation")[0]?.startTime ?? 0,
    );
    const firstPageMs = (shown.firstRowAt ?? NaN) - navigationStart;
    const longTasksBeforeScroll = shown.longTasks.length;

    await page.evaluate(() => {
      (window as unknown as { __NOTES_BENCH__: Probe }).__NOTES_BENCH__.recording = true;
    });
    await cdp.send("Performance.enable");
    const before = await cdpMetrics(cdp);
    const started = Date.now();
    const pageTimes: number[] = [];
    const countRows = () => page.evaluate(() => document.querySelectorAll("[data-note-id]").length);
    let rows = await countRows();
    while (rows < count && Date.now() - started < SCROLL_CAP_MS) {
      const pageStarted = Date.now();
      // Plain DOM reads: the page-test locators walk the whole list and would weigh on the figures.
      const last = await page.evaluate(lastRowAfterScroll);
      await page.waitForFunction((before) => lastRowId() !== before, last, {
        timeout: 30_000,
        polling: 50,
      });
      rows = await countRows();
      pageTimes.push(Date.now() - pageStarted);
    }
    const scrollMs = Date.now() - started;
    const after = await cdpMetrics(cdp);
    const spent = (name: string) => `${((after[name] - before[name]) * 1000).toFixed(0)} ms`;
    const done = await readProbe(page);
    const frames = frameIntervals(done.stamps);
    const scrollTasks = done.longTasks.slice(longTasksBeforeScroll).map((task) => task.duration);
    console.log(
      [
        `${count} notes, ${rows} rows shown after ${pageTimes.length} pages scrolled in`,
        `\n  first page shown after navigation: ${ms(firstPageMs)}`,
        `(long tasks before it: ${longTasksBeforeScroll})`,
        `\n  every page scrolled in: ${(scrollMs / 1000).toFixed(1)} s, per page p50`,
        `${ms(percentile(pageTimes, 0.5))}, p95 ${ms(percentile(pageTimes, 0.95))},`,
        `max ${ms(Math.max(...pageTimes))}`,
        `\n  frames while scrolling: ${frames.length}, p50 ${ms(percentile(frames, 0.5))},`,
        `p95 ${ms(percentile(frames, 0.95))}, max ${ms(Math.max(...frames))}`,
        `\n  long tasks (over 50 ms) while scrolling: ${scrollTasks.length},`,
        `longest ${ms(Math.max(0, ...scrollTasks))}`,
        `\n  main thread while scrolling: script ${spent("ScriptDuration")},`,
        `style ${spent("RecalcStyleDuration")}, layout ${spent("LayoutDuration")},`,
        `all tasks ${spent("TaskDuration")}`,
      ].join(" "),
    );
  } finally {
    await chromium.close();
    await server.close();
    pages.remove();
    await standin.close();
  }
}

await main();
