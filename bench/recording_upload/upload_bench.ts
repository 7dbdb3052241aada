// The upload benchmark's driver (run.sh starts it under the port's lock): a stand-in on the stand-in
// build's address and a file of SIZE_MB megabytes in a fresh recordings folder. Side by side in one
// run: dd copying the file into the stand-in's storage folder (flushed); a plain tus client on
// Node's fetch uploading it to the same stand-in, before and after the app; and the stand-in build
// uploading it from a page script, ROUNDS times, each app run between two client runs. Prints the
// mean time and CPU of each next to the anchors' (the CPU of every process of the app's tree and of
// the stand-in), and the resident memory of the app's processes and of the stand-in per quarter of
// the last upload, sampled every 0.5 s.
//   upload_bench.ts -- APP URL PUBLIC_KEY SIZE_MB ROUNDS
import { spawn, spawnSync } from "node:child_process";
import { createHash, randomBytes } from "node:crypto";
import {
  closeSync,
  mkdirSync,
  openSync,
  readdirSync,
  readFileSync,
  rmSync,
  writeFileSync,
  writeSync,
} from "node:fs";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { privateHome } from "../support/private-home";
import { startStandin, type Standin } from "../../tools/service-standin";

const [appPath, url, publicKey, sizeText, roundsText] = process.argv
  .slice(2)
  .filter((arg) => arg !== "--");
const ROUNDS = Number(roundsText);
const SIZE = Number(sizeText) * 1_000_000;
const BLOCK = 6 * 1024 * 1024;
const SAMPLE_MS = 500;
const QUIET_BEFORE_MS = 3000;
const MIB = 1024 * 1024;
/** Linux counts the process times of /proc in ticks of 1/100 s. */
const TICKS_PER_SECOND = 100;
const EMAIL = "bench@example.com";
const PASSWORD = "bench-password";
const STANDIN = "stand-in";
const OBJECT_NAME = "bench/recording.ogg";

/** One upload's or copy's cost: wall seconds, and CPU seconds by process. */
interface Run {
  seconds: number;
  cpu: Record<string, number>;
}

interface Sample {
  at: number;
  rss: Record<string, number>;
}

/** Writes SIZE random bytes to `path` in blocks; answers their SHA-256. */
function writeSource(path: string): string {
  const hash = createHash("sha256");
  const fd = openSync(path, "w");
  for (let written = 0; written < SIZE; written += BLOCK) {
    const block = randomBytes(Math.min(BLOCK, SIZE - written));
    hash.update(block);
    writeSync(fd, block);
  }
  closeSync(fd);
  return hash.digest("hex");
}

/** The stand-in runs in this process: the CPU seconds this process has spent so far. */
function standinCpuSeconds(): number {
  const { user, system } = process.cpuUsage();
  return (user + system) / 1e6;
}

/** dd copying `source` into `target` in 6 MiB blocks, flushed at the end. */
function ddRun(source: string, target: string): Run {
  const run = spawnSync(
    "/usr/bin/time",
    ["-f", "%e %U %S", "dd", `if=${source}`, `of=${target}`, "bs=6M", "conv=fsync", "status=none"],
    { encoding: "utf8" },
  );
  rmSync(target, { force: true });
  // GNU time prints "elapsed user system" as the last line of the error output.
  const times = /([\d.]+) ([\d.]+) ([\d.]+)\s*$/.exec(run.stderr);
  if (run.status !== 0 || !times) throw new Error(`dd failed: ${run.stderr}`);
  return { seconds: Number(times[1]), cpu: { dd: Number(times[2]) + Number(times[3]) } };
}

/** An access token of the bench's account, from the stand-in's password grant. */
async function accessToken(): Promise<string> {
  const answer = await fetch(`${url}/auth/v1/token?grant_type=password`, {
    method: "POST",
    headers: { "apikey": publicKey, "Content-Type": "application/json" },
    body: JSON.stringify({ email: EMAIL, password: PASSWORD }),
  });
  const body = (await answer.json()) as { access_token?: string };
  if (!body.access_token) throw new Error(`sign-in failed: ${JSON.stringify(body)}`);
  return body.access_token;
}

/** The plain tus client uploading `source` as `objectPath`, in a process of its own. */
async function tusClientRun(source: string, token: string, objectPath: string): Promise<Run> {
  const client = spawn(
    "node_modules/.bin/vite-node",
    ["bench/recording_upload/tus_client.ts", "--", url, publicKey, token, source, objectPath],
    { stdio: ["ignore", "pipe", "inherit"] },
  );
  let cpuAtStart = 0;
  let standinCpu = 0;
  const lines: string[] = [];
  // The client prints "started" right before its first request and its figures at the end.
  createInterface({ input: client.stdout }).on("line", (line) => {
    if (line === "started") cpuAtStart = standinCpuSeconds();
    else {
      standinCpu = standinCpuSeconds() - cpuAtStart;
      lines.push(line);
    }
  });
  const code = await new Promise<number | null>((resolve) => client.once("close", resolve));
  if (code !== 0 || lines.length !== 1) throw new Error(`the tus client failed (${code})`);
  const { seconds, cpuSeconds } = JSON.parse(lines[0]) as { seconds: number; cpuSeconds: number };
  return { seconds, cpu: { "tus client": cpuSeconds, [STANDIN]: standinCpu } };
}

/** The process's and its descendants' ids, named by their command ("velka-standin",
 *  "WebKitWebProces", ...). */
function processTree(rootPid: number): Map<number, string> {
  const parents = new Map<number, { parent: number; name: string }>();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const match = /^\d+ \((.*)\) \S (\d+)/.exec(stat);
      if (match) parents.set(Number(entry), { parent: Number(match[2]), name: match[1] });
    } catch {
      // The process ended while listed.
    }
  }
  const tree = new Map([[rootPid, "app"]]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, { parent, name }] of parents) {
      if (!tree.has(pid) && tree.has(parent)) {
        tree.set(pid, name);
        grew = true;
      }
    }
  }
  return tree;
}

/** CPU seconds that each process of the tree has spent so far (user and system time of all its
 *  threads, ended ones included), summed by name. */
function treeCpuSeconds(rootPid: number): Record<string, number> {
  const cpu: Record<string, number> = {};
  for (const [pid, name] of processTree(rootPid)) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
      // The fields after the command: state is the first, utime the 12th, stime the 13th.
      const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
      cpu[name] = (cpu[name] ?? 0) + (Number(fields[11]) + Number(fields[12])) / TICKS_PER_SECOND;
    } catch {
      // The process ended while listed.
    }
  }
  return cpu;
}

/** Resident memory in bytes of `pid`, or undefined once it is gone. */
function rssOf(pid: number): number | undefined {
  try {
    const status = readFileSync(`/proc/${pid}/status`, "utf8");
    const kib = /^VmRSS:\s+(\d+) kB$/m.exec(status)?.[1];
    return kib === undefined ? undefined : Number(kib) * 1024;
  } catch {
    return undefined;
  }
}

function sample(appPid: number): Sample {
  const rss: Record<string, number> = { [STANDIN]: process.memoryUsage.rss() };
  for (const [pid, name] of processTree(appPid)) {
    const bytes = rssOf(pid);
    if (bytes !== undefined) rss[name] = (rss[name] ?? 0) + bytes;
  }
  return { at: performance.now(), rss };
}

const PAGE_SCRIPT = (path: string) => `
if (window.__VELKA_BRIDGE__ && !window.__velkaUploadBench) {
  window.__velkaUploadBench = true;
  (async () => {
    const harness = await import("/gui-harness/upload-harness.js");
    const report = harness.report;
    try {
      const signIn = await harness.serviceClient.auth.signInWithPassword({
        email: ${JSON.stringify(EMAIL)},
        password: ${JSON.stringify(PASSWORD)},
      });
      if (signIn.error) throw signIn.error;
      const path = ${JSON.stringify(path)};
      const size = await __VELKA_BRIDGE__.invoke("recording_file_size", { path });
      await report("ready", size);
      await new Promise((resolve) => setTimeout(resolve, ${QUIET_BEFORE_MS}));
      const objectPath = signIn.data.user.id + "/${OBJECT_NAME}";
      await report("uploading", objectPath);
      // The time spent in PATCH requests, apart from the chunk reads through the bridge.
      const pageFetch = window.fetch.bind(window);
      let patchMs = 0;
      window.fetch = async (input, init) => {
        const sent = performance.now();
        try {
          return await pageFetch(input, init);
        } finally {
          if (init && init.method === "PATCH") patchMs += performance.now() - sent;
        }
      };
      const started = performance.now();
      await harness.uploadFileResumable(path, size, objectPath, "audio/ogg");
      await report("done", { objectPath, ms: performance.now() - started, patchMs });
    } catch (error) {
      await report("done", { error: String(error && error.message ? error.message : error) });
    }
  })();
}
`;

interface AppRun extends Run {
  patchSeconds: number;
  /** The samples taken while the upload ran. */
  samples: Sample[];
  /** The peak of each process while the app waited before the upload. */
  before: Record<string, number>;
}

/** The stand-in build uploading `source` from a page script, its processes sampled meanwhile. */
async function appRun(source: string, home: string, env: Record<string, string>): Promise<AppRun> {
  const script = join(home, "bench.js");
  writeFileSync(script, PAGE_SCRIPT(source));
  const app = spawn(appPath, ["--page-script", script], {
    env,
    stdio: ["ignore", "pipe", "ignore"],
  });
  const appPid = app.pid!;
  const before: Sample[] = [];
  const during: Sample[] = [];
  let uploading = false;
  const sampler = setInterval(() => (uploading ? during : before).push(sample(appPid)), SAMPLE_MS);
  let cpuAtStart: Record<string, number> = {};
  let cpuAtEnd: Record<string, number> = {};
  try {
    const done = await new Promise<{ ms?: number; patchMs?: number; error?: string }>(
      (resolve, reject) => {
        app.once("exit", (code) => reject(new Error(`velka-standin exited with ${code}`)));
        createInterface({ input: app.stdout }).on("line", (line) => {
          const report = /^\[velka-standin\] report (.*)$/.exec(line)?.[1];
          if (!report) return;
          const { key, value } = JSON.parse(report) as { key: string; value: never };
          if (key === "uploading") {
            cpuAtStart = { ...treeCpuSeconds(appPid), [STANDIN]: standinCpuSeconds() };
            uploading = true;
          }
          if (key === "done") {
            cpuAtEnd = { ...treeCpuSeconds(appPid), [STANDIN]: standinCpuSeconds() };
            resolve(value);
          }
        });
      },
    );
    if (done.error !== undefined || done.ms === undefined) {
      throw new Error(`The upload failed: ${done.error}`);
    }
    const cpu: Record<string, number> = {};
    for (const [name, seconds] of Object.entries(cpuAtEnd)) {
      cpu[name] = seconds - (cpuAtStart[name] ?? 0);
    }
    const peaks: Record<string, number> = {};
    for (const { rss } of before) {
      for (const [name, bytes] of Object.entries(rss))
        peaks[name] = Math.max(peaks[name] ?? 0, bytes);
    }
    return {
      seconds: done.ms / 1000,
      patchSeconds: (done.patchMs ?? 0) / 1000,
      cpu,
      samples: during,
      before: peaks,
    };
  } finally {
    clearInterval(sampler);
    app.kill("SIGTERM");
  }
}

/** Checks that the stand-in stored the file byte for byte, then deletes the object. */
function takeStoredObject(standin: Standin, objectPath: string, sha256: string, who: string): void {
  const stored = standin.control.objects("audio").find((object) => object.name === objectPath);
  if (stored?.size !== SIZE || stored.sha256 !== sha256) {
    throw new Error(`The object that ${who} stored is not the file`);
  }
  standin.control.deleteObject("audio", objectPath);
}

const sum = (cpu: Record<string, number>, except?: string) =>
  Object.entries(cpu).reduce(
    (total, [name, seconds]) => total + (name === except ? 0 : seconds),
    0,
  );
const mean = (values: number[]) => values.reduce((a, b) => a + b, 0) / values.length;
const mib = (bytes: number) => (bytes / MIB).toFixed(1);

function row(measure: string, anchor: number, app: number, goal: string): string {
  const ratio = anchor > 0 ? `${(app / anchor).toFixed(2)}x` : "-";
  return `  ${measure.padEnd(38)} ${anchor.toFixed(2).padStart(8)} ${app.toFixed(2).padStart(8)} ${ratio.padStart(8)}   ${goal}`;
}

const runsText = (runs: Run[]) =>
  runs
    .map((run) => `${run.seconds.toFixed(2)} s, ${sum(run.cpu, STANDIN).toFixed(2)} CPU-s`)
    .join("; ");

/** The mean of the runs' times and of each process's CPU. */
function meanRun(runs: AppRun[]): Run & { patchSeconds: number } {
  const names = Object.keys(runs[0].cpu);
  return {
    seconds: mean(runs.map((run) => run.seconds)),
    patchSeconds: mean(runs.map((run) => run.patchSeconds)),
    cpu: Object.fromEntries(
      names.map((name) => [name, mean(runs.map((run) => run.cpu[name] ?? 0))]),
    ),
  };
}

function costReport(dd: Run, tus: Run[], apps: AppRun[]): void {
  const tusSeconds = mean(tus.map((run) => run.seconds));
  const tusClientCpu = mean(tus.map((run) => sum(run.cpu, STANDIN)));
  const tusStandinCpu = mean(tus.map((run) => run.cpu[STANDIN]));
  const app = meanRun(apps);
  const appCpu = sum(app.cpu, STANDIN);
  const rate = (seconds: number) => SIZE / 1e6 / seconds;
  console.log(`\n${SIZE / 1e6} MB upload to the stand-in, stored byte for byte each time`);
  console.log(`  tus client runs: ${runsText(tus)}`);
  console.log(`  app runs: ${runsText(apps)}; the rows give the means`);
  console.log(
    `  ${"measure".padEnd(38)} ${"anchor".padStart(8)} ${"app".padStart(8)} ${"ratio".padStart(8)}   goal`,
  );
  console.log(row("time (s), tus client", tusSeconds, app.seconds, "<= 2x"));
  console.log(row("rate (MB/s), tus client", rate(tusSeconds), rate(app.seconds), ""));
  console.log(row("CPU (s), client side vs tus client", tusClientCpu, appCpu, "<= 5x"));
  console.log(row("CPU (s), the stand-in serving it", tusStandinCpu, app.cpu[STANDIN], ""));
  console.log(row("time (s), dd into the storage folder", dd.seconds, app.seconds, ""));
  console.log(row("CPU (s), dd", sum(dd.cpu), appCpu, ""));
  console.log(
    `  the app: ${app.patchSeconds.toFixed(2)} s in PATCH requests, ` +
      `${Math.ceil(SIZE / BLOCK)} chunks; CPU (s) by process: ` +
      Object.entries(app.cpu)
        .map(([name, seconds]) => `${name} ${seconds.toFixed(2)}`)
        .join(", "),
  );
}

/** The peak resident memory of each process before the upload and in each quarter of it. */
function memoryReport(app: AppRun): void {
  const start = app.samples[0]?.at ?? 0;
  const span = (app.samples.at(-1)?.at ?? start) - start || 1;
  const names = [...new Set(app.samples.flatMap((entry) => Object.keys(entry.rss)))];
  console.log("\nresident memory (MiB), peak: before the upload | each quarter of the upload");
  for (const name of names) {
    const quarters = [0, 1, 2, 3].map((quarter) => {
      const inQuarter = app.samples.filter(
        (entry) => Math.min(3, Math.floor((4 * (entry.at - start)) / span)) === quarter,
      );
      const peak = Math.max(0, ...inQuarter.map((entry) => entry.rss[name] ?? 0));
      return mib(peak).padStart(8);
    });
    console.log(
      `  ${name.padEnd(16)} ${mib(app.before[name] ?? 0).padStart(8)} | ${quarters.join(" ")}`,
    );
  }
}

async function main(): Promise<void> {
  const port = Number(new URL(url).port);
  const { home, env } = privateHome("velka-upload-bench-");
  const standin = await startStandin({ port, anonKey: publicKey });
  try {
    const userId = standin.control.addUser({ email: EMAIL, password: PASSWORD }).id;
    const recordings = join(home, "data/com.quillmoor.velka/recordings");
    mkdirSync(recordings, { recursive: true });
    const source = join(recordings, "bench-take.ogg");
    const sha256 = writeSource(source);
    const objectPath = `${userId}/${OBJECT_NAME}`;

    const dd = ddRun(source, join(standin.storageDir, "dd-check"));
    const token = await accessToken();
    const tusRun = async () => {
      const run = await tusClientRun(source, token, objectPath);
      takeStoredObject(standin, objectPath, sha256, "the tus client");
      return run;
    };
    const tus = [await tusRun()];
    const apps: AppRun[] = [];
    for (let round = 0; round < ROUNDS; round++) {
      apps.push(await appRun(source, home, env));
      takeStoredObject(standin, objectPath, sha256, "the app");
      tus.push(await tusRun());
    }

    costReport(dd, tus, apps);
    memoryReport(apps.at(-1)!);
  } finally {
    await standin.close();
    rmSync(home, { recursive: true, force: true });
  }
}

await main();
