// The Capture tab of a 3-hour meeting in headless Chromium at the main window's size: its first
// render, the frames while it follows playback at 2x, and the utterance look-up's cost on 3,600 and
// 360,000 utterances. Usage: vite-node web/bench/capture-frames.ts
import { rmSync } from "node:fs";
import { launchChromium } from "../build/chromium";
import { serveDirectory } from "../e2e/static-server";
import { buildBenchPage, ms, percentile } from "./bench-page";
import type { CaptureBench } from "./capture-page/main";

const VIEWPORT = { width: 450, height: 900 };
const TIME_CAP_MS = 90_000;

async function main() {
  const directory = await buildBenchPage("capture-page");
  const server = await serveDirectory(directory);
  const chromium = await launchChromium(VIEWPORT);
  try {
    const page = await chromium.context.newPage();
    await page.goto(server.origin);
    const read = () =>
      page.evaluate(
        () => (window as unknown as { __CAPTURE_BENCH__: CaptureBench }).__CAPTURE_BENCH__,
      );
    const started = Date.now();
    let bench = await read();
    while (!bench.done && Date.now() - started < TIME_CAP_MS) {
      await page.waitForTimeout(1000);
      bench = await read();
    }
    const frames = bench.stamps.slice(1).map((stamp, index) => stamp - bench.stamps[index]);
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
  } finally {
    await chromium.close();
    await server.close();
    rmSync(directory, { recursive: true, force: true });
  }
}

await main();
