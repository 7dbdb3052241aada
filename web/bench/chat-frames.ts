// Frame times of a chat answer revealed by the typewriter in headless Chromium: a 20,000-character
// answer that arrives faster than it is shown, so that it runs at its top pace until it is whole.
// Usage: vite-node web/bench/chat-frames.ts
import { frameIntervals, ms, percentile, readBenchUntil, runBenchPage } from "./bench-page";
import type { ChatBench } from "./chat-page/main";

const VIEWPORT = { width: 450, height: 900 };
const TIME_CAP_MS = 120_000;

await runBenchPage("chat-page", VIEWPORT, async (chromium, origin) => {
  const page = await chromium.context.newPage();
  await page.goto(origin);
  const bench = await readBenchUntil<ChatBench>(
    page,
    "__CHAT_BENCH__",
    (figures) => figures.done,
    TIME_CAP_MS,
  );
  const frames = frameIntervals(bench.stamps);
  console.log(
    [
      `20,000-character answer at top pace: ${frames.length} frames,`,
      bench.done ? "whole answer shown" : `not whole after ${TIME_CAP_MS / 1000} s`,
      `\n  frame time: p50 ${ms(percentile(frames, 0.5))}, p95 ${ms(percentile(frames, 0.95))},`,
      `max ${ms(Math.max(...frames))}`,
      `\n  long tasks: ${bench.longTasks.length}, longest ${ms(Math.max(0, ...bench.longTasks))}`,
    ].join(" "),
  );
});
