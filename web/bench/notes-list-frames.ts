// The notes list with 5,000 notes in headless Chromium against the hosted-service stand-in: the
// time from a navigation to the first page of notes shown, every page scrolled in (with the
// frames and long tasks of the paging), then a scroll through the whole list from top to end
// with the frames and long tasks of that scrolling only, against the frame budget.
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
/** A fast fling: 7,200 px a second at 60 frames a second. */
const SCROLL_STEP_PX = 120;
const FRAME_BUDGET_MS = 1000 / 60;

interface Probe {
  firstRowAt: number | null;
  longTasks: Array<{ start: number; duration: number }>;
  stamps: number[];
  recording: boolean;
  scrollStamps: number[];
}

/** Runs in the page before its scripts: when the first note row shows, long tasks, and a frame
 *  stamp per animation frame while recording. */
function installProbe() {
  const probe: Probe = {
    firstRowAt: null,
    longTasks: [],
    stamps: [],
    recording: false,
    scrollStamps: [],
  };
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

/** The number in the title ("Note N") of the last note row in the document. */
function lastDrawnNumber(): number {
  const rows = document.querySelectorAll("[data-note-id]");
  return Number(/Note (\d+)/.exec(rows[rows.length - 1]?.textContent ?? "")?.[1] ?? 0);
}

/** Scrolls the list to its end and answers the number of its last drawn row. */
function lastNumberAfterScroll(): number {
  const area = document.querySelector('[data-testid="notes-scroll"]')!;
  area.scrollTo({ top: area.scrollHeight });
  return lastDrawnNumber();
}

/** Scrolls the list from its top to its end by `step` px each frame, stamping every frame;
 *  resolves when the end is reached. */
function scrollThrough(step: number): Promise<void> {
  const area = document.querySelector('[data-testid="notes-scroll"]')!;
  const probe = (window as unknown as { __NOTES_BENCH__: Probe }).__NOTES_BENCH__;
  area.scrollTop = 0;
  return new Promise((resolve) => {
    const frame = (stamp: number) => {
      probe.scrollStamps.push(stamp);
      if (area.scrollTop + area.clientHeight >= area.scrollHeight - 1) {
        resolve();
        return;
      }
      area.scrollTop += step;
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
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
    await page.addInitScript(
      `${lastDrawnNumber.toString()}; window.lastDrawnNumber = lastDrawnNumber;`,
    );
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
    const started = Date.now();
    const pageTimes: number[] = [];
    let rows = 0;
    while (rows < count && Date.now() - started < SCROLL_CAP_MS) {
      const pageStarted = Date.now();
      // Plain DOM reads: the page-test locators walk the whole list and would weigh on the figures.
      const before = await page.evaluate(lastNumberAfterScroll);
      if (before >= count) break;
      await page.waitForFunction((before) => lastDrawnNumber() > before, before, {
        timeout: 30_000,
        polling: 50,
      });
      rows = await page.evaluate(lastDrawnNumber);
      pageTimes.push(Date.now() - pageStarted);
    }
    rows = await page.evaluate(lastDrawnNumber);
    const pagingMs = Date.now() - started;
    const paged = await readProbe(page);
    const pagingFrames = frameIntervals(paged.stamps);
    const pagingTasks = paged.longTasks.slice(longTasksBeforeScroll).map((task) => task.duration);

    // Then the user scrolls through the whole list: frames only while it moves.
    await page.evaluate(() => {
      (window as unknown as { __NOTES_BENCH__: Probe }).__NOTES_BENCH__.recording = false;
    });
    const longTasksBeforeThrough = paged.longTasks.length;
    const before = await cdpMetrics(cdp);
    await page.evaluate(scrollThrough, SCROLL_STEP_PX);
    const after = await cdpMetrics(cdp);
    const spent = (name: string) => `${((after[name] - before[name]) * 1000).toFixed(0)} ms`;
    const through = await readProbe(page);
    const frames = frameIntervals(through.scrollStamps);
    const throughTasks = through.longTasks
      .slice(longTasksBeforeThrough)
      .map((task) => task.duration);
    const drawnAtEnd = await page.evaluate(
      () => document.querySelectorAll("[data-note-id]").length,
    );
    const p95 = percentile(frames, 0.95);
    console.log(
      [
        `${count} notes, ${rows} loaded after ${pageTimes.length} scrolls to the end`,
        `\n  first page shown after navigation: ${ms(firstPageMs)}`,
        `(long tasks before it: ${longTasksBeforeScroll})`,
        `\n  paging to the end: ${(pagingMs / 1000).toFixed(1)} s, per page p50`,
        `${ms(percentile(pageTimes, 0.5))}, p95 ${ms(percentile(pageTimes, 0.95))},`,
        `max ${ms(Math.max(...pageTimes))}; frames p50 ${ms(percentile(pagingFrames, 0.5))},`,
        `p95 ${ms(percentile(pagingFrames, 0.95))}; long tasks ${pagingTasks.length},`,
        `longest ${ms(Math.max(0, ...pagingTasks))}`,
        `\n  scrolling through all ${rows} at ${SCROLL_STEP_PX} px a frame: ${frames.length} frames,`,
        `p50 ${ms(percentile(frames, 0.5))}, p95 ${ms(p95)}, max ${ms(Math.max(...frames))};`,
        `note rows in the document at the end: ${drawnAtEnd}`,
        `\n  frame p95 against the frame budget (anchor ${ms(FRAME_BUDGET_MS)}): ratio`,
        `${(p95 / FRAME_BUDGET_MS).toFixed(2)} (goal p95 <= 17 ms)`,
        `\n  long tasks while scrolling: ${throughTasks.length},`,
        `longest ${ms(Math.max(0, ...throughTasks))} (goal: none over 50 ms)`,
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
