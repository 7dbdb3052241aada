// The Capture tab of a 3-hour meeting (3,600 utterances, 200 markers) in headless Chromium at the
// main window's size. In the app against the stand-in: the note opened from the list, then from
// the click on its Capture tab to the first utterance painted, alternated with the same on a note
// of a first screen of utterances (the anchor), against the goal of 250 ms. Then the tab alone on
// a page of its own: from the navigation to its first paint against the same anchor, to every
// entry drawn (with the long tasks until then), the frames while it follows playback at 2x, and
// the utterance look-up's cost on 3,600 and 360,000 utterances.
// Usage: vite-node web/bench/capture-frames.ts
import type { Page } from "playwright-core";
import type { Chromium } from "../build/chromium";
import { frameIntervals, ms, percentile, readBenchUntil, runBenchPage } from "./bench-page";
import { measureInApp, type InAppOpening } from "./capture-in-app";
import type { CaptureBench } from "./capture-page/main";

const VIEWPORT = { width: 450, height: 900 };
const TIME_CAP_MS = 90_000;
const FIRST_PAINT_GOAL_MS = 250;
const PAINT_RUNS = 5;
const ANCHOR_UTTERANCES = 20;
const UTTERANCES = 3600;
const IN_APP_RUNS = 5;

/** The median of one phase of the openings. */
const medianOf = (openings: InAppOpening[], phase: Exclude<keyof InAppOpening, `${string}Tasks`>) =>
  percentile(
    openings.map((opening) => opening[phase]),
    0.5,
  );

const inApp = await measureInApp(
  VIEWPORT,
  { anchor: ANCHOR_UTTERANCES, app: UTTERANCES },
  IN_APP_RUNS,
);
{
  const anchorPaint = medianOf(inApp.anchor, "tabPaintMs");
  const tasks = (side: "anchor" | "app", kind: "firstPaintTasks" | "fillInTasks") => {
    const all = inApp[side].flatMap((run) => run[kind]);
    return `${all.length}, longest ${ms(Math.max(0, ...all))}`;
  };
  const appPaint = medianOf(inApp.app, "tabPaintMs");
  const opening = (side: "anchor" | "app") =>
    `page shown ${ms(medianOf(inApp[side], "pageShownMs"))}, ` +
    `note shown ${ms(medianOf(inApp[side], "noteShownMs"))}`;
  console.log(
    [
      `Capture tab in the app, from the click on the tab to its first utterance painted, median`,
      `of ${IN_APP_RUNS} alternated runs: anchor (${ANCHOR_UTTERANCES} utterances)`,
      `${ms(anchorPaint)}, app (3,600) ${ms(appPaint)}, ratio ${(appPaint / anchorPaint).toFixed(2)};`,
      `goal <= ${FIRST_PAINT_GOAL_MS} ms (${(appPaint / FIRST_PAINT_GOAL_MS).toFixed(2)} of it)`,
      `\n  runs: anchor ${inApp.anchor.map((run) => ms(run.tabPaintMs)).join(", ")};`,
      `app ${inApp.app.map((run) => ms(run.tabPaintMs)).join(", ")}`,
      `\n  every utterance drawn after the click: app ${ms(medianOf(inApp.app, "allDrawnMs"))};`,
      `long tasks in all ${IN_APP_RUNS} runs before the first paint: anchor`,
      `${tasks("anchor", "firstPaintTasks")}, app ${tasks("app", "firstPaintTasks")};`,
      `while it fills in: app ${tasks("app", "fillInTasks")} (goal: none over 50 ms)`,
      `\n  before it, from the click on the note in the list (the note page's chunk loaded, the`,
      `note read): anchor ${opening("anchor")}; app ${opening("app")}`,
    ].join(" "),
  );
}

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
  // The tab alone: its first paint, alternating with its anchor, the same tab with the
  // utterances a first screen holds.
  const paints: Record<"anchor" | "app", number[]> = { anchor: [], app: [] };
  /** From the script's start to the first paint: the tab's own share of it. */
  const tabShares: Record<"anchor" | "app", number[]> = { anchor: [], app: [] };
  for (let run = 0; run < PAINT_RUNS; run++) {
    for (const [side, count] of [
      ["anchor", ANCHOR_UTTERANCES],
      ["app", UTTERANCES],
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
      `Capture tab alone, first paint after navigation, median of ${PAINT_RUNS} alternated runs:`,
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
