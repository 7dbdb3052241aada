// Frame times of a chat answer revealed by the typewriter in headless Chromium: a 20,000-character
// answer that arrives faster than it is shown, so that it runs at its top pace until it is whole.
// Usage: vite-node web/bench/chat-frames.ts
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import react from "@vitejs/plugin-react";
import { build } from "vite";
import { launchChromium } from "../build/chromium";
import { serveDirectory } from "../e2e/static-server";
import type { ChatBench } from "./chat-page/main";

const VIEWPORT = { width: 450, height: 900 };
const TIME_CAP_MS = 120_000;

function percentile(values: number[], share: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))] ?? NaN;
}

const ms = (value: number) => `${value.toFixed(2)} ms`;

async function buildPage(): Promise<string> {
  const directory = mkdtempSync(join(tmpdir(), "velka-chat-bench-"));
  process.env.NODE_ENV = "production";
  await build({
    configFile: false,
    mode: "production",
    root: join(__dirname, "chat-page"),
    base: "/",
    logLevel: "error",
    plugins: [react()],
    build: { outDir: directory, emptyOutDir: true },
  });
  return directory;
}

async function main() {
  const directory = await buildPage();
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
