// What the Chromium benchmarks share: a benchmark page built as it ships (React's production
// build) into a temporary folder, and the figures they print.
import { mkdtempSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import react from "@vitejs/plugin-react";
import { build } from "vite";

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

export function percentile(values: number[], share: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(share * sorted.length))] ?? NaN;
}

export const ms = (value: number) => `${value.toFixed(2)} ms`;
