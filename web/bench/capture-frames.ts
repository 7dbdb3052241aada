// The Capture tab of a 3-hour meeting in headless Chromium at the main window's size: its first
// render, the frames while it follows playback at 2x, and the utterance look-up's cost on 3,600 and
// 360,000 utterances. Usage: vite-node web/bench/capture-frames.ts
import { frameIntervals, ms, percentile, readBenchUntil, runBenchPage } from "./bench-page";
import type { CaptureBench } from "./capture-page/main";

const VIEWPORT = { width: 450, height: 900 };
const TIME_CAP_MS = 90_000;

await runBenchPage("capture-page", VIEWPORT, async (chromium, origin) => {
  const page = await chromium.context.newPage();
  await page.goto(origin);
  const bench = await readBenchUntil<CaptureBench>(
    page,
    "__CAPTURE_BENCH__",
    (figures) => figures.done,
    TIME_CAP_MS,
  );
  const frames = frameIntervals(bench.stamps);
  const following = await page.evaluate(() =>
    [...document.querySelectorAll("[data-active]")].map((entry) => entry.id),
  );
  console.log(
    [
      `Capture tab, 3,600 utterances and 200 markers at ${VIEWPORT.width} x ${VIEWPORT.height}:`,
      `\n  first render ${bench.firstRenderMs === null ? "none" : ms(bench.firstRenderMs)}`,
      `\n  following at 2x: ${frames.length} frames, p50 ${ms(percentile(frames, 0.5))},`,
      `p95 ${ms(percentile(frames, 0.95))}, max ${ms(Math.max(...frames))};`,
      `${bench.activeChanges} utterance changes, active at the end ${following.join(", ")}`,
      `\n  long tasks: ${bench.longTasks.length}, longest ${ms(Math.max(0, ...bench.longTasks))}`,
      `\n  look-up: ${Object.entries(bench.lookupNs)
        .map(([count, ns]) => `${count} utterances ${ns.toFixed(0)} ns`)
        .join(", ")}`,
    ].join(" "),
  );
});
