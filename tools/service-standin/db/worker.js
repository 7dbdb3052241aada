// @ts-check
// The stand-in's database connections, in a thread of their own. Requests arrive as scripts (one
// transaction each) on the parent port; synchronous control calls arrive on a second port while
// the main thread blocks, and in-flight transactions keep running here meanwhile, so a blocked
// main thread never holds a lock that a control call waits for.
import { parentPort, workerData } from "node:worker_threads";
import pg from "pg";

/** @typedef {import("./protocol").Script} Script */
/** @typedef {import("./protocol").WorkerAnswer} WorkerAnswer */
/** @typedef {import("./protocol").WorkerSetup & { syncPort: import("node:worker_threads").MessagePort }} Setup */

const setup = /** @type {Setup} */ (workerData);
const pool = new pg.Pool({
  ...setup.connection,
  max: setup.poolSize,
  statement_timeout: 30_000,
  lock_timeout: 20_000,
});
// A connection that fails between requests is dropped by the pool; nothing else to do here.
pool.on("error", () => undefined);
const signal = new Int32Array(setup.signal);

/** @param {unknown} error */
function errorFields(error) {
  const failure =
    /** @type {{ code?: string; message?: string; detail?: string; hint?: string }} */ (error);
  return {
    code: failure.code,
    message: failure.message ?? String(error),
    detail: failure.detail,
    hint: failure.hint,
  };
}

/**
 * @param {Script} script
 * @param {number} id
 * @returns {Promise<WorkerAnswer>}
 */
async function execute(script, id) {
  let client;
  try {
    client = await pool.connect();
  } catch (error) {
    return { id, ok: false, error: errorFields(error) };
  }
  let reusable = true;
  try {
    await client.query(script.readOnly ? "BEGIN READ ONLY" : "BEGIN");
    if (script.role !== "admin") {
      await client.query(
        "SELECT set_config('role', $1, true), set_config('request.jwt.claims', $2, true)",
        [script.role, JSON.stringify(script.claims ?? { role: script.role })],
      );
    }
    /** @type {Record<string, unknown>[][]} */
    const rows = [];
    for (const statement of script.statements) {
      rows.push((await client.query(statement.text, statement.values)).rows);
    }
    const last = rows.at(-1)?.[0];
    const committed =
      !script.rollback &&
      (script.commitOnlyIfOne === undefined || Number(last?.[script.commitOnlyIfOne]) === 1);
    await client.query(committed ? "COMMIT" : "ROLLBACK");
    return { id, ok: true, result: { rows, committed } };
  } catch (error) {
    await client.query("ROLLBACK").catch(() => {
      reusable = false;
    });
    return { id, ok: false, error: errorFields(error) };
  } finally {
    client.release(!reusable);
  }
}

const port = /** @type {import("node:worker_threads").MessagePort} */ (parentPort);
port.on("message", (/** @type {{ id: number; script?: Script }} */ message) => {
  if (!message.script) {
    void pool.end().then(() => port.postMessage({ id: message.id, closed: true }));
    return;
  }
  void execute(message.script, message.id).then((answer) => port.postMessage(answer));
});

setup.syncPort.on("message", (/** @type {{ id: number; script: Script }} */ message) => {
  void execute(message.script, message.id).then((answer) => {
    setup.syncPort.postMessage(answer);
    Atomics.store(signal, 0, 1);
    Atomics.notify(signal, 0);
  });
});
