// The idle benchmark's driver (run.sh starts it under the port's lock): the stand-in build showing
// its signed-out page and the anchor, a minimal WebKitGTK window with a static page, RUNS runs of
// both, with shared caches warmed by one start of each first. In a run each program in turn: the
// time from its start to the first contentful paint of its page (once the page shows its
// "Continue with Email" button), what it and every process below it cost while settling over the
// next SETTLE_SECONDS, then their CPU time and wake-ups over IDLE_SECONDS; then the proportional
// memory (PSS) of both trees at once. Prints the medians and their ratios, and each process's
// wake-ups by thread name.
//   idle_bench.ts -- APP ANCHOR URL PUBLIC_KEY
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { privateHome } from "../support/private-home";
import { startStandin } from "../../tools/service-standin";
import {
  addSwitches,
  costsBetween,
  emptyCost,
  memoryTotal,
  readTree,
  treeMemory,
  type MemoryShare,
  type ProcessCost,
} from "./process-tree";

const [appPath, anchorPath, url, publicKey] = process.argv.slice(2).filter((arg) => arg !== "--");
const RUNS = Number(process.env.RUNS ?? 3);
const IDLE_SECONDS = Number(process.env.IDLE_SECONDS ?? 20);
// JavaScriptCore collects what a page's start allocated with a full collection about seven
// seconds after the load (its collection timer), on every marking thread: idle starts after it.
const SETTLE_SECONDS = Number(process.env.SETTLE_SECONDS ?? 15);
const START_TIMEOUT_MS = 60_000;
const EXIT_TIMEOUT_MS = 10_000;
const MIB = 1024 * 1024;
const BUSIEST_THREADS = 3;

/** The measuring script, the same in both pages but for how it reports: once the page shows its
 *  sign-in choice, it reports when the page was first painted (epoch milliseconds). The stand-in
 *  build runs it every half second until it reports; the anchor runs it once its page has loaded. */
const paintScript = (report: string) => `
(() => {
  if (window.__idleBenchReported) return;
  const shown = [...document.querySelectorAll("button")].some((button) =>
    button.textContent.includes("Continue with Email"));
  if (!shown) return;
  window.__idleBenchReported = true;
  const report = ${report};
  const send = (paint) => report({ paintedAt: performance.timeOrigin + paint.startTime });
  const [paint] = performance.getEntriesByName("first-contentful-paint");
  if (paint) return send(paint);
  new PerformanceObserver((list, observer) => {
    observer.disconnect();
    send(list.getEntries()[0]);
  }).observe({ type: "paint", buffered: true });
})();
`;

interface Program {
  name: "anchor" | "app";
  path: string;
  script: string;
  reportLine: RegExp;
}

const PROGRAMS: Program[] = [
  {
    name: "anchor",
    path: anchorPath,
    script: paintScript(
      `(value) => window.webkit.messageHandlers.anchor.postMessage({ key: "painted", value })`,
    ),
    reportLine: /^\[idle-anchor\] report (.*)$/,
  },
  {
    name: "app",
    path: appPath,
    script: paintScript(
      `(value) => window.__VELKA_BRIDGE__.invoke("plugin:event|emit", {
        event: "velka-standin:report",
        payload: { window: "main", key: "painted", value },
      })`,
    ),
    reportLine: /^\[velka-standin\] report (.*)$/,
  },
];

interface RunFigures {
  startMs: number;
  settlingCpuMs: number;
  settlingWakeups: number;
  cpuMsPerSecond: number;
  wakeupsPerSecond: number;
  pssBytes: number;
  byProcess: Map<string, ProcessCost>;
  memoryByProcess: Map<string, MemoryShare>;
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const epochNow = () => performance.timeOrigin + performance.now();

/** Resolves with the first report's payload; rejects when the program ends or takes too long. */
function firstReport(child: ChildProcess, program: Program): Promise<{ value: unknown }> {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(
      () => reject(new Error(`${program.name} did not report a painted page`)),
      START_TIMEOUT_MS,
    );
    child.once("exit", (code) => reject(new Error(`${program.name} exited with ${code}`)));
    createInterface({ input: child.stdout! }).on("line", (line) => {
      const payload = program.reportLine.exec(line)?.[1];
      if (payload === undefined) return;
      clearTimeout(timer);
      resolve(JSON.parse(payload) as { value: unknown });
    });
  });
}

/** A program started on a private home, showing its painted page. */
interface Started {
  child: ChildProcess;
  home: string;
  startMs: number;
}

/** Starts `program` on a fresh home; resolves once its page has been painted. */
async function start(program: Program, cache: string): Promise<Started> {
  const { home, env } = privateHome("velka-idle-bench-", cache);
  const script = join(home, "paint.js");
  writeFileSync(script, program.script);
  const args = program.name === "app" ? ["--page-script", script] : [script];
  const startedAt = epochNow();
  const child = spawn(program.path, args, { env, stdio: ["ignore", "pipe", "ignore"] });
  const started = { child, home, startMs: 0 };
  try {
    const { value } = await firstReport(child, program);
    started.startMs = (value as { paintedAt: number }).paintedAt - startedAt;
    return started;
  } catch (error) {
    await stop(started);
    throw error;
  }
}

async function stop({ child, home }: Started): Promise<void> {
  if (child.exitCode === null && child.signalCode === null) {
    const exited = new Promise((resolve) => child.once("exit", resolve));
    child.kill("SIGTERM");
    const timer = setTimeout(() => child.kill("SIGKILL"), EXIT_TIMEOUT_MS);
    await exited;
    clearTimeout(timer);
  }
  rmSync(home, { recursive: true, force: true });
}

type IdleCost = Pick<
  RunFigures,
  "settlingCpuMs" | "settlingWakeups" | "cpuMsPerSecond" | "wakeupsPerSecond" | "byProcess"
>;

/** The CPU seconds and wake-ups of every process of a tree together. */
function treeTotal(byProcess: Map<string, ProcessCost>): { cpuSeconds: number; switches: number } {
  let cpuSeconds = 0;
  let switches = 0;
  for (const cost of byProcess.values()) {
    cpuSeconds += cost.cpuSeconds;
    switches += cost.switches;
  }
  return { cpuSeconds, switches };
}

/** The CPU time and wake-ups of a started program's process tree over the SETTLE_SECONDS after
 *  its page was painted, then over IDLE_SECONDS. */
async function idleCost({ child }: Started): Promise<IdleCost> {
  const painted = readTree(child.pid!);
  await sleep(SETTLE_SECONDS * 1000);
  const before = readTree(child.pid!);
  await sleep(IDLE_SECONDS * 1000);
  const byProcess = costsBetween(before, readTree(child.pid!));
  const settling = treeTotal(costsBetween(painted, before));
  const idle = treeTotal(byProcess);
  return {
    settlingCpuMs: settling.cpuSeconds * 1000,
    settlingWakeups: settling.switches,
    cpuMsPerSecond: (idle.cpuSeconds * 1000) / IDLE_SECONDS,
    wakeupsPerSecond: idle.switches / IDLE_SECONDS,
    byProcess,
  };
}

/** One run: each program started and left idle in turn, the first one still idling while the
 *  second is measured; the memory of both read at the same moment, so that both take the same
 *  share of the libraries they map with each other and with the rest of the machine. */
async function measureRun(order: Program[], cache: string): Promise<Map<Program, RunFigures>> {
  const running = new Map<Program, Started>();
  const idle = new Map<Program, IdleCost>();
  try {
    for (const program of order) {
      const started = await start(program, cache);
      running.set(program, started);
      idle.set(program, await idleCost(started));
    }
    const figures = new Map<Program, RunFigures>();
    for (const [program, started] of running) {
      const memoryByProcess = treeMemory(started.child.pid!);
      let pssBytes = 0;
      for (const share of memoryByProcess.values()) pssBytes += memoryTotal(share);
      figures.set(program, {
        startMs: started.startMs,
        pssBytes,
        memoryByProcess,
        ...idle.get(program)!,
      });
    }
    return figures;
  } finally {
    for (const started of running.values()) await stop(started);
  }
}

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function printFigures(runs: Record<Program["name"], RunFigures[]>): void {
  const rows: { measure: string; of: (run: RunFigures) => number; goal: string }[] = [
    { measure: "settling, whole tree (CPU ms)", of: (run) => run.settlingCpuMs, goal: "-" },
    { measure: "settling, whole tree (wake-ups)", of: (run) => run.settlingWakeups, goal: "-" },
    { measure: "idle CPU, whole tree (ms/s)", of: (run) => run.cpuMsPerSecond, goal: "<= 1.3x" },
    { measure: "wake-ups, whole tree (/s)", of: (run) => run.wakeupsPerSecond, goal: "-" },
    { measure: "memory, whole tree (PSS MiB)", of: (run) => run.pssBytes / MIB, goal: "<= 1.15x" },
    { measure: "start to painted page (ms)", of: (run) => run.startMs, goal: "<= 1.1x" },
  ];
  console.log(
    `The signed-out page against a minimal WebKitGTK window: medians of ${RUNS} runs each, ` +
      `taken in turn, ${SETTLE_SECONDS} s of settling after the paint, then ${IDLE_SECONDS} s idle`,
  );
  console.log(
    `${"measure".padEnd(30)} ${"anchor".padStart(9)} ${"app".padStart(9)} ` +
      `${"ratio".padStart(7)}  goal`,
  );
  for (const row of rows) {
    const anchor = median(runs.anchor.map(row.of));
    const app = median(runs.app.map(row.of));
    console.log(
      `${row.measure.padEnd(30)} ${anchor.toFixed(1).padStart(9)} ${app.toFixed(1).padStart(9)} ` +
        `${(app / anchor).toFixed(2).padStart(6)}x  ${row.goal}`,
    );
  }
  console.log(
    "idle per process, mean of the runs (CPU ms/s, wake-ups/s; the busiest threads' wake-ups/s):",
  );
  for (const name of ["anchor", "app"] as const) {
    const sums = new Map<string, ProcessCost>();
    for (const run of runs[name]) {
      for (const [process, cost] of run.byProcess) {
        const sum = sums.get(process) ?? emptyCost();
        sum.cpuSeconds += cost.cpuSeconds;
        for (const [thread, switches] of cost.switchesByThread) addSwitches(sum, thread, switches);
        sums.set(process, sum);
      }
    }
    const seconds = IDLE_SECONDS * runs[name].length;
    const perSecond = (count: number) => (count / seconds).toFixed(1);
    const parts = [...sums].map(([process, sum]) => {
      const busiest = [...sum.switchesByThread]
        .filter(([, switches]) => switches > 0)
        .sort((a, b) => b[1] - a[1])
        .slice(0, BUSIEST_THREADS)
        .map(([thread, switches]) => `${thread} ${perSecond(switches)}`);
      const cpu = ((sum.cpuSeconds * 1000) / seconds).toFixed(2);
      return `${process} ${cpu}, ${perSecond(sum.switches)} (${busiest.join(", ")})`;
    });
    console.log(`  ${name}: ${parts.join("; ")}`);
  }
  console.log("memory per process, mean of the runs (PSS MiB: anonymous, files, shared memory):");
  for (const name of ["anchor", "app"] as const) {
    const sums = new Map<string, MemoryShare>();
    for (const run of runs[name]) {
      for (const [process, share] of run.memoryByProcess) {
        const sum = sums.get(process) ?? { anon: 0, file: 0, shmem: 0 };
        sum.anon += share.anon;
        sum.file += share.file;
        sum.shmem += share.shmem;
        sums.set(process, sum);
      }
    }
    const mib = (bytes: number) => (bytes / MIB / runs[name].length).toFixed(1);
    const parts = [...sums].map(
      ([process, sum]) => `${process} ${mib(sum.anon)}, ${mib(sum.file)}, ${mib(sum.shmem)}`,
    );
    console.log(`  ${name}: ${parts.join("; ")}`);
  }
}

async function main(): Promise<void> {
  const standin = await startStandin({ port: Number(new URL(url).port), anonKey: publicKey });
  const cache = mkdtempSync(join(tmpdir(), "velka-idle-bench-cache-"));
  try {
    // A first start of each fills the shared caches (fonts, shaders); it does not count.
    for (const program of PROGRAMS) await stop(await start(program, cache));
    const runs: Record<Program["name"], RunFigures[]> = { anchor: [], app: [] };
    // Each run swaps which program goes first, so that a drift of the machine's load falls on both.
    for (let run = 0; run < RUNS; run++) {
      const order = run % 2 === 0 ? PROGRAMS : [...PROGRAMS].reverse();
      for (const [program, figures] of await measureRun(order, cache)) {
        runs[program.name].push(figures);
      }
    }
    printFigures(runs);
  } finally {
    await standin.close();
    rmSync(cache, { recursive: true, force: true });
  }
}

await main();
