// What the Chromium benchmarks share: a benchmark page built as it ships (React's production
// build) into a temporary folder and served to Chromium, the page's figures read as they grow,
// and the figures they print.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import react from "@vitejs/plugin-react";
import type { Page } from "playwright-core";
import { build } from "vite";
import { launchChromium, type Chromium } from "../build/chromium";
import { serveDirectory } from "../e2e/static-server";

/** Builds the page in web/bench/`folder` and answers the folder it was written to. */
export async function buildBenchPage(folder: string): Promise<string> {
  const directory = mkdtempSync(join(tmpdir(), `velka-${folder}-bench-`));
  process.env.NODE_ENV = "production";
  await build({
    configFile: false,
    mode: "production",
    root: join(__dirname, folder),
    base: "/",
    logLevel: "error",
    plugins: [react()],
    build: { outDir: directory, emptyOutDir: true },
  });
  return directory;
}

/** Builds the page in web/bench/`folder`, serves it on 127.0.0.1 and runs `measure` with a
 *  Chromium of the given window size and the page's address; closes and removes all after. */
export async function runBenchPage(
  folder: string,
  viewport: { width: number; height: number },
  measure: (chromium: Chromium, origin: string) => Promise<void>,
): Promise<void> {
  const directory = await buildBenchPage(folder);
  const server = await serveDirectory(directory);
  const chromium = await launchChromium(viewport);
  try {
    await measure(chromium, server.origin);
  } finally {
    await chromium.close();
    await server.close();
    rmSync(directory, { recursive: true, force: true });
  }
}

/** Reads the figures the page keeps at window[`name`] once a second until `finished` says so
 *  or `capMs` has passed, and answers the last reading. */
export async function readBenchUntil<T>(
  page: Page,
  name: string,
  finished: (figures: T) => boolean | Promise<boolean>,
  capMs: number,
): Promise<T> {
  const read = () => page.evaluate((key) => (window as unknown as Record<string, T>)[key], name);
  const started = Date.now();
  let figures = await read();
  while (!(await finished(figures)) && Date.now() - started < capMs) {
    await page.waitForTimeout(1000);
    figures = await read();
  }
  return figures;
}

/** The times between successive frame stamps. */
export const frameIntervals = (stamps: readonly number[]) =>
  stamps.slice(1).map((stamp, index) => stamp - stamps[index]);

export function percentile(values: number[], share: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))] ?? NaN;
}

export const ms = (value: number) => `${value.toFixed(2)} ms`;
