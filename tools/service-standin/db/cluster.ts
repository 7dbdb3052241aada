// A private PostgreSQL server for one run: initdb into a fresh folder, a Unix socket in that
// folder and no TCP port, a template database migrated once, stopped and removed at the end.
// Run as root, the server runs as the package's unprivileged "postgres" user through runuser.
import { execFile, execFileSync } from "node:child_process";
import {
  appendFileSync,
  chownSync,
  existsSync,
  mkdtempSync,
  readdirSync,
  readFileSync,
  rmSync,
  writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";
import pg from "pg";
import { applyMigrations } from "./migrations";

const run = promisify(execFile);

/** The unprivileged user the server runs as (when this process is root), and its superuser role. */
const SUPERUSER = "postgres";
/** Names the socket file (.s.PGSQL.5432); nothing listens on TCP. */
const SOCKET_PORT = 5432;
export const TEMPLATE_DATABASE = "standin_template";
/** A run's cluster folder, handed to the test files' processes by the global set-up. */
export const CLUSTER_ENV = "VELKA_STANDIN_PG";

const FOLDER_PREFIX = "velka-standin-pg-";
const OWNER_FILE = "owner.pid";

/** Settings for a throw-away test server: no durability, little memory, no TCP. */
function serverSettings(socketDir: string): string {
  return [
    "listen_addresses = ''",
    `unix_socket_directories = '${socketDir}'`,
    "fsync = off",
    "synchronous_commit = off",
    "full_page_writes = off",
    "shared_buffers = 32MB",
    "max_connections = 300",
    "jit = off",
    "autovacuum = off",
    "timezone = 'UTC'",
    "log_min_messages = warning",
    "",
  ].join("\n");
}

function serverBinDir(): string {
  const configured = process.env.VELKA_PG_BINDIR;
  if (configured) return configured;
  const root = "/usr/lib/postgresql";
  const versions = existsSync(root)
    ? readdirSync(root)
        .filter((version) => existsSync(join(root, version, "bin", "initdb")))
        .sort((a, b) => Number(b) - Number(a))
    : [];
  if (versions.length === 0) {
    throw new Error(
      "PostgreSQL server binaries not found under /usr/lib/postgresql (scripts/setup.sh installs them)",
    );
  }
  return join(root, versions[0], "bin");
}

const runsAsRoot = () => process.getuid?.() === 0;

/** The command, run as the unprivileged server user when this process is root. */
function asServerUser(command: string, args: string[]): [string, string[]] {
  return runsAsRoot() ? ["runuser", ["-u", SUPERUSER, "--", command, ...args]] : [command, args];
}

function serverUserIds(): { uid: number; gid: number } {
  const id = (flag: string) => Number(execFileSync("id", [flag, SUPERUSER], { encoding: "utf8" }));
  return { uid: id("-u"), gid: id("-g") };
}

export function connectionConfig(socketDir: string, database: string) {
  return { host: socketDir, port: SOCKET_PORT, user: SUPERUSER, database };
}

function processAlive(pid: number): boolean {
  try {
    process.kill(pid, 0);
    return true;
  } catch (error) {
    return (error as NodeJS.ErrnoException).code === "EPERM";
  }
}

function stopServerSync(folder: string): void {
  const dataDir = join(folder, "data");
  if (!existsSync(join(dataDir, "postmaster.pid"))) return;
  const [command, args] = asServerUser(join(serverBinDir(), "pg_ctl"), [
    "-D",
    dataDir,
    "-m",
    "immediate",
    "-w",
    "stop",
  ]);
  try {
    execFileSync(command, args, { stdio: "ignore" });
  } catch {
    // Already stopped.
  }
}

/** Stops and removes the servers of earlier runs whose owning process died without cleaning up. */
function removeAbandonedClusters(): void {
  for (const name of readdirSync(tmpdir())) {
    if (!name.startsWith(FOLDER_PREFIX)) continue;
    const folder = join(tmpdir(), name);
    let owner: number;
    try {
      owner = Number(readFileSync(join(folder, OWNER_FILE), "utf8"));
    } catch {
      continue;
    }
    if (!Number.isInteger(owner) || processAlive(owner)) continue;
    stopServerSync(folder);
    rmSync(folder, { recursive: true, force: true });
  }
}

export class Cluster {
  private stopped = false;
  private readonly stopOnExit = () => this.stopSync();

  /** `owned`: this process started the server and stops it (at the latest when it exits). */
  private constructor(
    readonly folder: string,
    private readonly owned: boolean,
  ) {
    if (owned) process.once("exit", this.stopOnExit);
  }

  /** The server that another process of this run started and will stop. */
  static attach(folder: string): Cluster {
    return new Cluster(folder, false);
  }

  static async start(): Promise<Cluster> {
    removeAbandonedClusters();
    const folder = mkdtempSync(join(tmpdir(), FOLDER_PREFIX));
    writeFileSync(join(folder, OWNER_FILE), String(process.pid));
    if (runsAsRoot()) {
      const { uid, gid } = serverUserIds();
      chownSync(folder, uid, gid);
    }
    const cluster = new Cluster(folder, true);
    try {
      await cluster.initialise();
      return cluster;
    } catch (error) {
      cluster.stopSync();
      throw error;
    }
  }

  get socketDir(): string {
    return this.folder;
  }

  private get dataDir(): string {
    return join(this.folder, "data");
  }

  private async serverCommand(tool: string, args: string[]): Promise<void> {
    const [command, fullArgs] = asServerUser(join(serverBinDir(), tool), args);
    await run(command, fullArgs);
  }

  private async initialise(): Promise<void> {
    await this.serverCommand("initdb", [
      "-D",
      this.dataDir,
      "-U",
      SUPERUSER,
      "-A",
      "trust",
      "-E",
      "UTF8",
      "--locale=C",
      "--no-sync",
      "--no-instructions",
    ]);
    appendFileSync(join(this.dataDir, "postgresql.conf"), serverSettings(this.socketDir));
    await this.serverCommand("pg_ctl", [
      "-D",
      this.dataDir,
      "-l",
      join(this.folder, "server.log"),
      "-w",
      "-t",
      "60",
      "start",
    ]);
    await this.createTemplate();
  }

  private async createTemplate(): Promise<void> {
    await this.withClient("postgres", (client) =>
      client.query(`CREATE DATABASE ${TEMPLATE_DATABASE}`),
    );
    await this.withClient(TEMPLATE_DATABASE, applyMigrations);
  }

  async withClient<T>(database: string, work: (client: pg.Client) => Promise<T>): Promise<T> {
    const client = new pg.Client(connectionConfig(this.socketDir, database));
    await client.connect();
    try {
      return await work(client);
    } finally {
      await client.end();
    }
  }

  /** Stops the server and removes its folder; a server attached to is left alone. */
  stopSync(): void {
    if (!this.owned || this.stopped) return;
    this.stopped = true;
    process.off("exit", this.stopOnExit);
    stopServerSync(this.folder);
    rmSync(this.folder, { recursive: true, force: true });
  }
}
