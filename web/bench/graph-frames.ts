// Frame times of the memory graph in headless Chromium: the benchmark page is built, served on
// 127.0.0.1 and run with a made-up graph until the layout settles or FRAME_CAP frames have run.
// Usage: vite-node web/bench/graph-frames.ts [node counts…]   (default 500)
import { frameIntervals, ms, percentile, readBenchUntil, runBenchPage } from "./bench-page";

const FRAME_CAP = Number(process.env.GRAPH_BENCH_FRAMES ?? 1800);
const VIEWPORT = { width: 1280, height: 800 };
const TIME_CAP_MS = 600_000;

interface Timings {
  work: number[];
  stamps: number[];
}

const nodeCounts = process.argv.slice(2).map(Number).filter(Boolean);

await runBenchPage("graph-page", VIEWPORT, async (chromium, origin) => {
  for (const nodes of nodeCounts.length > 0 ? nodeCounts : [500]) {
    const page = await chromium.context.newPage();
    const cdp = await chromium.context.newCDPSession(page);
    await cdp.send("Performance.enable");
    await page.goto(`${origin}/?nodes=${nodes}`);
    const settled = page.locator('[data-testid="memory-graph"][data-settled="true"]');
    const timings = await readBenchUntil<Timings>(
      page,
      "__GRAPH_BENCH__",
      async (figures) => figures.work.length >= FRAME_CAP || (await settled.count()) > 0,
      TIME_CAP_MS,
    );
    const { metrics } = await cdp.send("Performance.getMetrics");
    const metric = (name: string) => metrics.find((entry) => entry.name === name)?.value ?? 0;
    const perFrame = (name: string) => ms((metric(name) * 1000) / timings.work.length);
    const intervals = frameIntervals(timings.stamps);
    console.log(
      [
        `${nodes} nodes, ${nodes * 3} edges: ${timings.work.length} frames,`,
        (await settled.count()) > 0 ? "settled" : `not settled after ${FRAME_CAP} frames`,
        `\n  frame work (tick + redraw): p50 ${ms(percentile(timings.work, 0.5))},`,
        `p95 ${ms(percentile(timings.work, 0.95))}, max ${ms(Math.max(...timings.work))}`,
        `\n  frame interval: p50 ${ms(percentile(intervals, 0.5))},`,
        `p95 ${ms(percentile(intervals, 0.95))}`,
        `\n  per frame: script ${perFrame("ScriptDuration")}, style ${perFrame("RecalcStyleDuration")},`,
        `layout ${perFrame("LayoutDuration")}, all tasks ${perFrame("TaskDuration")}`,
      ].join(" "),
    );
    await page.close();
  }
});
