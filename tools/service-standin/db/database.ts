// One stand-in instance's database: made from the run's migrated template, reached through the
// database worker, dropped when the instance closes.
import { randomBytes } from "node:crypto";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import pg from "pg";
import {
  MessageChannel,
  receiveMessageOnPort,
  Worker,
  type MessagePort,
} from "node:worker_threads";
import { connectionConfig, TEMPLATE_DATABASE, type Cluster } from "./cluster";
import type {
  DbErrorFields,
  Row,
  Script,
  ScriptResult,
  WorkerAnswer,
  WorkerSetup,
} from "./protocol";

const POOL_SIZE = 4;
// From the module's own file name: pages' tests replace the global URL class.
const WORKER_FILE = join(dirname(fileURLToPath(import.meta.url)), "worker.js");
const SYNC_TIMEOUT_MS = 60_000;

/** A statement that the database refused, with PostgreSQL's error fields. */
export class DbError extends Error {
  readonly code?: string;
  readonly detail?: string;
  readonly hint?: string;

  constructor(fields: DbErrorFields) {
    super(fields.message);
    this.code = fields.code;
    this.detail = fields.detail;
    this.hint = fields.hint;
  }
}

type Pending = { resolve: (result: ScriptResult) => void; reject: (error: Error) => void };

function settle(answer: WorkerAnswer): ScriptResult {
  if (!answer.ok) throw new DbError(answer.error);
  return answer.result;
}

export class Database {
  private readonly pending = new Map<number, Pending>();
  private nextId = 1;

  private constructor(
    readonly name: string,
    private readonly cluster: Cluster,
    private readonly worker: Worker,
    private readonly syncPort: MessagePort,
    private readonly signal: Int32Array,
  ) {
    worker.on("message", (answer: WorkerAnswer & { closed?: true }) => {
      const waiting = this.pending.get(answer.id);
      this.pending.delete(answer.id);
      if (!waiting) return;
      if (answer.closed) waiting.resolve({ rows: [], committed: true });
      else if (answer.ok) waiting.resolve(answer.result);
      else waiting.reject(new DbError(answer.error));
    });
    worker.on("error", (error) => this.failAll(error));
    worker.on("exit", () => this.failAll(new Error("The database worker stopped")));
  }

  /** A fresh database of the cluster, copied from the migrated template. */
  static async create(cluster: Cluster): Promise<Database> {
    const name = `standin_${process.pid}_${randomBytes(6).toString("hex")}`;
    await cluster.withClient("postgres", (client) =>
      client.query(`CREATE DATABASE ${name} TEMPLATE ${TEMPLATE_DATABASE}`),
    );
    const { port1, port2 } = new MessageChannel();
    const setup: WorkerSetup & { syncPort: MessagePort } = {
      connection: connectionConfig(cluster.socketDir, name),
      poolSize: POOL_SIZE,
      signal: new SharedArrayBuffer(4),
      syncPort: port2,
    };
    const worker = new Worker(WORKER_FILE, {
      workerData: setup,
      transferList: [port2],
    });
    worker.unref();
    return new Database(name, cluster, worker, port1, new Int32Array(setup.signal));
  }

  private failAll(error: Error): void {
    for (const waiting of this.pending.values()) waiting.reject(error);
    this.pending.clear();
  }

  run(script: Script): Promise<ScriptResult> {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.worker.postMessage({ id, script });
    });
  }

  /** Runs the script while this thread waits: for the synchronous control calls of tests. */
  runSync(script: Script): ScriptResult {
    const id = this.nextId++;
    Atomics.store(this.signal, 0, 0);
    this.syncPort.postMessage({ id, script });
    if (Atomics.wait(this.signal, 0, 0, SYNC_TIMEOUT_MS) === "timed-out") {
      throw new Error("The database did not answer within a minute");
    }
    const received = receiveMessageOnPort(this.syncPort);
    if (!received) throw new Error("The database worker answered nothing");
    return settle(received.message as WorkerAnswer);
  }

  /** One statement as the superuser, answering its rows. */
  async admin(text: string, values?: unknown[]): Promise<Row[]> {
    return (await this.run({ role: "admin", statements: [{ text, values }] })).rows[0];
  }

  adminSync(text: string, values?: unknown[]): Row[] {
    return this.runSync({ role: "admin", statements: [{ text, values }] }).rows[0];
  }

  /** A connection of its own that listens on a notification channel; `stop` ends it. */
  async listen(
    channel: string,
    onNotification: (payload: string) => void,
  ): Promise<{ stop: () => Promise<void> }> {
    const client = new pg.Client(connectionConfig(this.cluster.socketDir, this.name));
    // A listener cut off by the database's removal has nothing left to do.
    client.on("error", () => undefined);
    client.on("notification", (message) => {
      if (message.channel === channel) onNotification(message.payload ?? "");
    });
    await client.connect();
    await client.query(`LISTEN ${channel}`);
    return { stop: () => client.end().catch(() => undefined) };
  }

  async close(): Promise<void> {
    const id = this.nextId++;
    await new Promise<ScriptResult>((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.worker.postMessage({ id });
    }).catch(() => undefined);
    this.syncPort.close();
    await this.worker.terminate();
    await this.cluster.withClient("postgres", (client) =>
      client.query(`DROP DATABASE IF EXISTS ${this.name} WITH (FORCE)`),
    );
  }
}
