// Frame times of a chat answer revealed by the typewriter in headless Chromium: a 20,000-character
// answer that arrives faster than it is shown, so that it runs at its top pace until it is whole.
// Usage: vite-node web/bench/chat-frames.ts
import { rmSync } from "node:fs";
import { launchChromium } from "../build/chromium";
import { serveDirectory } from "../e2e/static-server";
import { buildBenchPage, ms, percentile } from "./bench-page";
import type { ChatBench } from "./chat-page/main";

const VIEWPORT = { width: 450, height: 900 };
const TIME_CAP_MS = 120_000;

async function main() {
  const directory = await buildBenchPage("chat-page");
  const server = await serveDirectory(directory);
  const chromium = await launchChromium(VIEWPORT);
  try {
    const page = await chromium.context.newPage();
    await page.goto(server.origin);
    const read = () =>
      page.evaluate(() => (window as unknown as { __CHAT_BENCH__: ChatBench }).__CHAT_BENCH__);
    const started = Date.now();
    let bench = await read();
    while (!bench.done && Date.now() - started < TIME_CAP_MS) {
      await page.waitForTimeout(1000);
      bench = await read();
    }
    const frames = bench.stamps.slice(1).map((stamp, index) => stamp - bench.stamps[index]);
    console.log(
      [
        `20,000-character answer at top pace: ${frames.length} frames,`,
        bench.done ? "whole answer shown" : `not whole after ${TIME_CAP_MS / 1000} s`,
        `\n  frame time: p50 ${ms(percentile(frames, 0.5))}, p95 ${ms(percentile(frames, 0.95))},`,
        `max ${ms(Math.max(...frames))}`,
        `\n  long tasks: ${bench.longTasks.length}, longest ${ms(Math.max(0, ...bench.longTasks))}`,
      ].join(" "),
    );
  } finally {
    await chromium.close();
    await server.close();
    rmSync(directory, { recursive: true, force: true });
  }
}

await main();
