// The upload benchmark's driver (run.sh starts it under the port's lock): a stand-in on the stand-in
// build's address, a file of SIZE_MB megabytes in a fresh recordings folder, the raw speed of
// writing the same bytes into the stand-in's storage folder (sequentially, then flushed), and the
// stand-in build uploading the file from a page script while the resident memory of the app and
// its WebKit processes is sampled every 0.5 s.
//   upload_bench.ts -- APP URL PUBLIC_KEY SIZE_MB
import { spawn } from "node:child_process";
import { createHash, randomBytes } from "node:crypto";
import {
  closeSync,
  fsyncSync,
  mkdirSync,
  mkdtempSync,
  openSync,
  readdirSync,
  readFileSync,
  readSync,
  rmSync,
  writeFileSync,
  writeSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { startStandin } from "../../tools/service-standin";

const [appPath, url, publicKey, sizeText] = process.argv.slice(2).filter((arg) => arg !== "--");
const SIZE = Number(sizeText) * 1_000_000;
const BLOCK = 6 * 1024 * 1024;
const SAMPLE_MS = 500;
const QUIET_BEFORE_MS = 3000;
const MIB = 1024 * 1024;
const EMAIL = "bench@example.com";
const PASSWORD = "bench-password";

interface Sample {
  at: number;
  phase: "before" | "upload" | "after";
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

/** Copies `source` into `target` block by block and flushes it; answers the seconds taken. */
function rawWriteSeconds(source: string, target: string): number {
  const block = Buffer.alloc(BLOCK);
  const input = openSync(source, "r");
  const started = performance.now();
  const output = openSync(target, "w");
  for (let offset = 0; offset < SIZE;) {
    const read = readSync(input, block, 0, BLOCK, offset);
    writeSync(output, block, 0, read);
    offset += read;
  }
  fsyncSync(output);
  closeSync(output);
  const seconds = (performance.now() - started) / 1000;
  closeSync(input);
  rmSync(target);
  return seconds;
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

/** The app and its child processes, named by their command ("velka-standin", "WebKitWebProces"). */
function processTree(appPid: number): Map<number, string> {
  const tree = new Map([[appPid, "app"]]);
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const match = /^\d+ \((.*)\) \S (\d+)/.exec(stat);
      if (match && Number(match[2]) === appPid) tree.set(Number(entry), match[1]);
    } catch {
      // The process ended while listed.
    }
  }
  return tree;
}

function sample(appPid: number, phase: Sample["phase"]): Sample {
  const rss: Record<string, number> = {};
  for (const [pid, name] of processTree(appPid)) {
    const bytes = rssOf(pid);
    if (bytes !== undefined) rss[name] = (rss[name] ?? 0) + bytes;
  }
  return { at: performance.now(), phase, rss };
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
      const objectPath = signIn.data.user.id + "/bench/recording.ogg";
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

const mib = (bytes: number) => (bytes / MIB).toFixed(1);

/** Least-squares slope of `values` over `times` (ms), per second. */
function slopePerSecond(times: number[], values: number[]): number {
  const n = times.length;
  const meanT = times.reduce((a, b) => a + b, 0) / n;
  const meanV = values.reduce((a, b) => a + b, 0) / n;
  let num = 0;
  let den = 0;
  for (let i = 0; i < n; i++) {
    num += (times[i] - meanT) * (values[i] - meanV);
    den += (times[i] - meanT) ** 2;
  }
  return den === 0 ? 0 : (num / den) * 1000;
}

function memoryReport(samples: Sample[]): void {
  const names = [...new Set(samples.flatMap((entry) => Object.keys(entry.rss)))];
  console.log("\nresident memory (MiB): level before | peak during upload | rise | trend MiB/min");
  for (const name of names) {
    const before = samples.filter((entry) => entry.phase === "before" && entry.rss[name]);
    const during = samples.filter((entry) => entry.phase === "upload" && entry.rss[name]);
    if (before.length === 0 || during.length < 2) continue;
    const level = Math.max(...before.map((entry) => entry.rss[name]));
    const peak = Math.max(...during.map((entry) => entry.rss[name]));
    // The trend over the second half of the upload, after the first chunks have warmed up.
    const late = during.slice(Math.floor(during.length / 2));
    const trend = slopePerSecond(
      late.map((entry) => entry.at),
      late.map((entry) => entry.rss[name]),
    );
    const flat = peak - level <= 128 * MIB ? "within 128 MiB" : "OVER 128 MiB";
    console.log(
      `  ${name.padEnd(16)} ${mib(level).padStart(8)} | ${mib(peak).padStart(8)} | ` +
        `${mib(peak - level).padStart(7)} (${flat}) | ${((trend * 60) / MIB).toFixed(1)}`,
    );
  }
}

async function main(): Promise<void> {
  const port = Number(new URL(url).port);
  const home = mkdtempSync(join(tmpdir(), "velka-upload-bench-"));
  const standin = await startStandin({ port, anonKey: publicKey });
  let app: ReturnType<typeof spawn> | undefined;
  try {
    standin.control.addUser({ email: EMAIL, password: PASSWORD });
    const env: Record<string, string> = { ...(process.env as Record<string, string>) };
    for (const [name, sub] of [
      ["HOME", ""],
      ["XDG_DATA_HOME", "data"],
      ["XDG_CONFIG_HOME", "config"],
      ["XDG_RUNTIME_DIR", "run"],
    ]) {
      mkdirSync(join(home, sub), { recursive: true, mode: 0o700 });
      env[name] = join(home, sub);
    }
    const recordings = join(home, "data/com.quillmoor.velka/recordings");
    mkdirSync(recordings, { recursive: true });
    const source = join(recordings, "bench-take.ogg");
    const sha256 = writeSource(source);
    const rawSeconds = rawWriteSeconds(source, join(standin.storageDir, "raw-write-check"));

    const script = join(home, "bench.js");
    writeFileSync(script, PAGE_SCRIPT(source));
    app = spawn(appPath, ["--page-script", script], { env, stdio: ["ignore", "pipe", "ignore"] });
    const appPid = app.pid!;
    const samples: Sample[] = [];
    let phase: Sample["phase"] = "before";
    const sampler = setInterval(() => samples.push(sample(appPid, phase)), SAMPLE_MS);
    const done = await new Promise<{
      objectPath?: string;
      ms?: number;
      patchMs?: number;
      error?: string;
    }>((resolve, reject) => {
      app!.once("exit", (code) => reject(new Error(`velka-standin exited with ${code}`)));
      createInterface({ input: app!.stdout! }).on("line", (line) => {
        const report = /^\[velka-standin\] report (.*)$/.exec(line)?.[1];
        if (!report) return;
        const { key, value } = JSON.parse(report) as { key: string; value: never };
        if (key === "uploading") phase = "upload";
        if (key === "done") resolve(value);
      });
    });
    phase = "after";
    await new Promise((resolve) => setTimeout(resolve, 2 * SAMPLE_MS));
    clearInterval(sampler);
    if (done.error !== undefined || done.objectPath === undefined || done.ms === undefined) {
      throw new Error(`The upload failed: ${done.error}`);
    }
    const [stored] = standin.control.objects("audio");
    if (stored?.size !== SIZE || stored.sha256 !== sha256) {
      throw new Error("The stored object is not the file");
    }

    const uploadSeconds = done.ms / 1000;
    const rawRate = SIZE / 1e6 / rawSeconds;
    const uploadRate = SIZE / 1e6 / uploadSeconds;
    console.log(`file: ${SIZE / 1e6} MB, stored byte for byte (SHA-256 ${sha256.slice(0, 16)}…)`);
    console.log(
      `raw write into the storage folder, flushed: ${rawSeconds.toFixed(2)} s, ${rawRate.toFixed(0)} MB/s`,
    );
    console.log(
      `uploadFileResumable through the bridge:    ${uploadSeconds.toFixed(2)} s, ${uploadRate.toFixed(0)} MB/s`,
    );
    const patchSeconds = (done.patchMs ?? 0) / 1000;
    console.log(
      `  of which PATCH requests: ${patchSeconds.toFixed(2)} s; chunk reads and the rest: ` +
        `${(uploadSeconds - patchSeconds).toFixed(2)} s (${Math.ceil(SIZE / BLOCK)} chunks)`,
    );
    console.log(
      `upload / raw write: ${((100 * uploadRate) / rawRate).toFixed(0)} % (goal: at least 50 %)`,
    );
    memoryReport(samples);
  } finally {
    app?.kill("SIGTERM");
    await standin.close();
    rmSync(home, { recursive: true, force: true });
  }
}

await main();
