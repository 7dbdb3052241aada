// The Capture tab of a 3-hour meeting in headless Chromium at the main window's size: from the
// navigation to its first paint, alternated with the same tab holding only a first screen of
// utterances (the anchor) and against the goal of 250 ms; to every entry drawn; the frames
// while it follows playback at 2x, and the utterance look-up's cost on 3,600 and 360,000
// utterances. Usage: vite-node web/bench/capture-frames.ts
import type { Page } from "playwright-core";
import type { Chromium } from "../build/chromium";
import { frameIntervals, ms, percentile, readBenchUntil, runBenchPage } from "./bench-page";
import type { CaptureBench } from "./capture-page/main";

const VIEWPORT = { width: 450, height: 900 };
const TIME_CAP_MS = 90_000;
const FIRST_PAINT_GOAL_MS = 250;
const PAINT_RUNS = 5;
const ANCHOR_UTTERANCES = 20;

/** Loads `url` in a new tab and reads its figures once it is done. */
async function load(chromium: Chromium, url: string): Promise<{ page: Page; bench: CaptureBench }> {
  const page = await chromium.context.newPage();
  await page.goto(url);
  const bench = await readBenchUntil<CaptureBench>(
    page,
    "__CAPTURE_BENCH__",
    (figures) => figures.done,
    TIME_CAP_MS,
  );
  return { page, bench };
}

await runBenchPage("capture-page", VIEWPORT, async (chromium, origin) => {
  // The first paint, alternating with its anchor: the same tab with the utterances a first
  // screen holds.
  const paints: Record<"anchor" | "app", number[]> = { anchor: [], app: [] };
  /** From the script's start to the first paint: the tab's own share of it. */
  const tabShares: Record<"anchor" | "app", number[]> = { anchor: [], app: [] };
  for (let run = 0; run < PAINT_RUNS; run++) {
    for (const [side, count] of [
      ["anchor", ANCHOR_UTTERANCES],
      ["app", 3600],
    ] as const) {
      const { page, bench } = await load(chromium, `${origin}/?utterances=${count}&paint-only`);
      paints[side].push(bench.firstPaintMs ?? NaN);
      tabShares[side].push((bench.firstPaintMs ?? NaN) - bench.scriptStartMs);
      await page.close();
    }
  }
  const anchorPaint = percentile(paints.anchor, 0.5);
  const appPaint = percentile(paints.app, 0.5);
  console.log(
    [
      `Capture tab first paint after navigation, median of ${PAINT_RUNS} alternated runs:`,
      `anchor (${ANCHOR_UTTERANCES} utterances) ${ms(anchorPaint)}, app (3,600) ${ms(appPaint)},`,
      `ratio ${(appPaint / anchorPaint).toFixed(2)}; goal <= ${FIRST_PAINT_GOAL_MS} ms`,
      `(${(appPaint / FIRST_PAINT_GOAL_MS).toFixed(2)} of it)`,
      `\n  runs: anchor ${paints.anchor.map(ms).join(", ")}; app ${paints.app.map(ms).join(", ")}`,
      `\n  from the script's start to the first paint (the tab's own share): anchor`,
      `${ms(percentile(tabShares.anchor, 0.5))}, app ${ms(percentile(tabShares.app, 0.5))}`,
    ].join(" "),
  );

  const { page, bench } = await load(chromium, origin);
  const frames = frameIntervals(bench.stamps);
  const following = await page.evaluate(() =>
    [...document.querySelectorAll("[data-active]")].map((entry) => entry.id),
  );
  console.log(
    [
      `Capture tab, 3,600 utterances and 200 markers at ${VIEWPORT.width} x ${VIEWPORT.height}:`,
      `\n  first paint after navigation: ${ms(bench.firstPaintMs ?? NaN)},`,
      `${bench.firstPaintUtterances} utterances shown,`,
      `${bench.firstPaintFillsView ? "filling" : "not filling"} the view`,
      `\n  every entry drawn after navigation: ${ms(bench.allDrawnMs ?? NaN)};`,
      `long tasks until then: ${bench.longTasksUntilAllDrawn.length},`,
      `longest ${ms(Math.max(0, ...bench.longTasksUntilAllDrawn))}`,
      `\n  following at 2x: ${frames.length} frames, p50 ${ms(percentile(frames, 0.5))},`,
      `p95 ${ms(percentile(frames, 0.95))}, max ${ms(Math.max(...frames))};`,
      `${bench.activeChanges} utterance changes, active at the end ${following.join(", ")}`,
      `\n  long tasks in all: ${bench.longTasks.length}, longest ${ms(Math.max(0, ...bench.longTasks))}`,
      `\n  look-up: ${Object.entries(bench.lookupNs)
        .map(([count, ns]) => `${count} utterances ${ns.toFixed(0)} ns`)
        .join(", ")}`,
    ].join(" "),
  );
});
