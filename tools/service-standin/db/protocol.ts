// What the stand-in asks of its database worker: one transaction, run as one of the request
// roles with the caller's claims, or as the superuser.

/** "admin" is the stand-in's own superuser connection: no role switch, no row-level security. */
export type DbRole = "anon" | "authenticated" | "admin";

export interface Statement {
  text: string;
  values?: unknown[];
}

export interface Script {
  role: DbRole;
  /** The caller's token claims, readable in SQL through auth.jwt() and auth.uid(). */
  claims?: Record<string, unknown>;
  statements: Statement[];
  readOnly?: boolean;
  /** Roll back even when every statement succeeded (a dry run). */
  rollback?: boolean;
  /** Commit only when this column of the last statement's first row equals 1. */
  commitOnlyIfOne?: string;
}

export type Row = Record<string, unknown>;

export interface ScriptResult {
  /** The rows of each statement, in order. */
  rows: Row[][];
  committed: boolean;
}

export interface DbErrorFields {
  code?: string;
  message: string;
  detail?: string;
  hint?: string;
}

export type WorkerAnswer =
  { id: number; ok: true; result: ScriptResult } | { id: number; ok: false; error: DbErrorFields };

export interface WorkerSetup {
  connection: { host: string; port: number; user: string; database: string };
  poolSize: number;
  /** One Int32 the worker sets to 1 when a synchronous answer waits on the sync port. */
  signal: SharedArrayBuffer;
}
