// What a process and every process below it cost, read from /proc: CPU time (stat, which keeps
// the time of threads that have ended), context switches per thread (status) with the thread's
// name (comm) and proportional memory by kind of mapping (smaps_rollup).
import { readdirSync, readFileSync } from "node:fs";

/** One live thread: its name ("main" for the process's first thread) and its voluntary and
 *  involuntary context switches so far: its wake-ups. */
export interface ThreadReading {
  name: string;
  switches: number;
}

/** A reading of one process: its name, CPU seconds so far and each live thread by id. */
export interface ProcessReading {
  name: string;
  cpuSeconds: number;
  threads: Map<string, ThreadReading>;
}

export interface ProcessCost {
  cpuSeconds: number;
  /** Of the threads alive at the end; a thread that ended meanwhile takes its own with it. */
  switches: number;
  /** The same switches by thread name. */
  switchesByThread: Map<string, number>;
}

const TICKS_PER_SECOND = 100;

function readOrUndefined(path: string): string | undefined {
  try {
    return readFileSync(path, "utf8");
  } catch {
    return undefined; // The process or thread ended meanwhile.
  }
}

/** `root` and every process below it, by id, with their command names. */
export function processTree(root: number): Map<number, string> {
  const parents = new Map<number, { parent: number; name: string }>();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const match = /^\d+ \((.*)\) \S (\d+)/s.exec(readOrUndefined(`/proc/${entry}/stat`) ?? "");
    if (match) parents.set(Number(entry), { parent: Number(match[2]), name: match[1] });
  }
  const tree = new Map<number, string>();
  const name = parents.get(root)?.name;
  if (name === undefined) return tree;
  tree.set(root, name);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, entry] of parents) {
      if (!tree.has(pid) && tree.has(entry.parent)) {
        tree.set(pid, entry.name);
        grew = true;
      }
    }
  }
  return tree;
}

function readProcess(pid: number, name: string): ProcessReading {
  const reading: ProcessReading = { name, cpuSeconds: 0, threads: new Map() };
  // The fields after the command's closing parenthesis: state is the first, utime the twelfth.
  const stat = readOrUndefined(`/proc/${pid}/stat`) ?? "";
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  reading.cpuSeconds = (Number(fields[11] ?? 0) + Number(fields[12] ?? 0)) / TICKS_PER_SECOND;
  let tasks: string[] = [];
  try {
    tasks = readdirSync(`/proc/${pid}/task`);
  } catch {
    return reading;
  }
  for (const task of tasks) {
    const status = readOrUndefined(`/proc/${pid}/task/${task}/status`);
    if (status === undefined) continue;
    let switches = 0;
    for (const match of status.matchAll(/^(?:non)?voluntary_ctxt_switches:\s+(\d+)$/gm)) {
      switches += Number(match[1]);
    }
    const name = task === String(pid) ? "main" : (/^Name:\t(.*)$/m.exec(status)?.[1] ?? "");
    reading.threads.set(task, { name, switches });
  }
  return reading;
}

/** A reading of `root` and every process below it, by process id. */
export function readTree(root: number): Map<number, ProcessReading> {
  const readings = new Map<number, ProcessReading>();
  for (const [pid, name] of processTree(root)) readings.set(pid, readProcess(pid, name));
  return readings;
}

export const emptyCost = (): ProcessCost => ({
  cpuSeconds: 0,
  switches: 0,
  switchesByThread: new Map(),
});

/** Adds `switches` of a thread named `thread` to `cost`. */
export function addSwitches(cost: ProcessCost, thread: string, switches: number): void {
  cost.switches += switches;
  cost.switchesByThread.set(thread, (cost.switchesByThread.get(thread) ?? 0) + switches);
}

/** What each process cost between two readings of `readTree`, summed by command name; a process
 *  that started meanwhile counts from nothing, one that ended counts with nothing. */
export function costsBetween(
  before: Map<number, ProcessReading>,
  after: Map<number, ProcessReading>,
): Map<string, ProcessCost> {
  const byName = new Map<string, ProcessCost>();
  for (const [pid, late] of after) {
    const early = before.get(pid);
    const sum = byName.get(late.name) ?? emptyCost();
    sum.cpuSeconds += late.cpuSeconds - (early?.cpuSeconds ?? 0);
    for (const [task, thread] of late.threads) {
      addSwitches(sum, thread.name, thread.switches - (early?.threads.get(task)?.switches ?? 0));
    }
    byName.set(late.name, sum);
  }
  return byName;
}

/** Proportional memory in bytes by kind of mapping: anonymous (heaps, script engines, buffers),
 *  file-backed (libraries, executables, fonts) and shared memory. */
export interface MemoryShare {
  anon: number;
  file: number;
  shmem: number;
}

export const memoryTotal = (share: MemoryShare) => share.anon + share.file + share.shmem;

/** The proportional memory of `root` and every process below it, summed by command name. */
export function treeMemory(root: number): Map<string, MemoryShare> {
  const byName = new Map<string, MemoryShare>();
  for (const [pid, name] of processTree(root)) {
    const rollup = readOrUndefined(`/proc/${pid}/smaps_rollup`) ?? "";
    const kib = (field: string) =>
      Number(new RegExp(`^${field}:\\s+(\\d+) kB$`, "m").exec(rollup)?.[1] ?? 0);
    const sum = byName.get(name) ?? { anon: 0, file: 0, shmem: 0 };
    sum.anon += kib("Pss_Anon") * 1024;
    sum.file += kib("Pss_File") * 1024;
    sum.shmem += kib("Pss_Shmem") * 1024;
    byName.set(name, sum);
  }
  return byName;
}
