// Seeding, inspection and fault injection for tests: the same operations in process (the
// `StandinControl` methods, synchronous) and over HTTP under /__control/.
import { createHash, randomUUID } from "node:crypto";
import type { Row } from "./db/protocol";
import type { ChatScript } from "./chat";
import type { FaultSpec } from "./faults";
import type { ScriptedAnswer } from "./functions";
import {
  empty,
  header,
  HttpError,
  isRecord,
  json,
  readJson,
  type StandinRequest,
  type StandinResponse,
} from "./http";
import type { MemoryFault } from "./memory-faults";
import { seedMemoryLibrarySync, type MemorySeed, type SeededMemoryLibrary } from "./memory-seed";
import type { IntegrationProvider, ProviderAccountSeed } from "./oauth-providers";
import { finishProcessing, type ProcessingOutcome } from "./process-note";
import type { RealtimeChannelInfo } from "./realtime/service";
import { parseQuery } from "./rest/parse";
import { StatementBuilder } from "./rest/sql";
import type { LoggedRequest, StandinState, TusLocationForm, TusWrite } from "./state";
import { mailedCodesSync } from "./one-time-codes";
import { objectMetadata } from "./storage/objects";
import { connectionJson, type StreamConnection, type StreamStep } from "./streaming";

export const CONTROL_PREFIX = "/__control";

export interface SeedUser {
  email: string;
  password: string;
  id?: string;
  /** The memory function's access answer for this user (default false). */
  canUseMemory?: boolean;
}

export interface SeededUser {
  id: string;
  email: string;
}

export interface BucketSpec {
  id: string;
  public?: boolean;
  /** Largest object in bytes; null or absent for no limit. */
  fileSizeLimit?: number | null;
}

/** The "referral-code" function's answer for one user. */
export interface ReferralSeed {
  link: string | null;
  pendingCents?: number;
  availableCents?: number;
}

export interface StoredObject {
  bucket: string;
  name: string;
  size: number;
  sha256: string;
  contentType: string;
  owner: string | null;
}

export interface TusUpload {
  id: string;
  bucket: string | null;
  name: string | null;
  size: number | null;
  offset: number;
  owner: string | null;
  complete: boolean;
}

const sha256 = (bytes: Buffer) => createHash("sha256").update(bytes).digest("hex");

export class StandinControl {
  constructor(private readonly state: StandinState) {}

  /** Back to the freshly migrated database, empty storage and default settings. Tables and
   *  functions that `sql` created stay, emptied. */
  reset(): void {
    this.state.reset();
  }

  addUser(seed: SeedUser): SeededUser {
    const account = this.state.accounts.addSync(
      seed.email,
      seed.password,
      seed.id ?? randomUUID(),
      this.state.nowIso(),
    );
    this.state.db.adminSync(
      "INSERT INTO standin.memory_access (user_id, can_use_memory) VALUES ($1, $2)",
      [account.id, seed.canUseMemory ?? false],
    );
    return { id: account.id, email: account.email };
  }

  /** The one-time codes the auth functions mailed to `email`, oldest first. */
  mailedCodes(email: string): string[] {
    return mailedCodesSync(this.state, email);
  }

  /** The account that the provider's sign-in page signs in as; null cancels every sign-in. */
  setProviderAccount(provider: string, email: string | null): void {
    this.state.accounts.setProviderAccountSync(provider, email);
  }

  /** The account an integration provider's sign-in page signs in as, with the Linear teams or
   *  the Notion and Slack destinations it holds; null makes its sign-ins cancelled. */
  setIntegrationAccount(provider: IntegrationProvider, seed: ProviderAccountSeed | null): void {
    this.state.integrations.setAccount(provider, seed);
  }

  /** What "referral-code" answers the user: the invite link and the credit in cents. */
  setReferral(userId: string, seed: ReferralSeed): void {
    this.state.db.adminSync(
      `INSERT INTO standin.referral_codes (user_id, link, pending_cents, available_cents)
       VALUES ($1, $2, $3, $4)
       ON CONFLICT (user_id) DO UPDATE SET link = EXCLUDED.link,
         pending_cents = EXCLUDED.pending_cents, available_cents = EXCLUDED.available_cents`,
      [userId, seed.link, seed.pendingCents ?? 0, seed.availableCents ?? 0],
    );
  }

  /** Inserts rows into a table of the exposed schema as the database's superuser: no policy
   *  applies, omitted columns get their defaults. Answers the stored rows. */
  insertRows(table: string, rows: Row[]): Row[] {
    const relation = this.state.catalogue.relation(table);
    if (!relation) throw new Error(`No table ${table}`);
    if (rows.length === 0) return [];
    const builder = new StatementBuilder(
      this.state.catalogue,
      parseQuery(new URLSearchParams(), new Set()),
    );
    const columns = [...new Set(rows.flatMap((row) => Object.keys(row)))];
    builder.requireColumns(relation, columns);
    const text = builder.insert(relation, rows, columns, { missingDefault: true, represent: true });
    const [result] = this.state.db.adminSync(text, builder.values);
    return JSON.parse(String(result.body)) as Row[];
  }

  /** Every row of a table ("name" in the exposed schema, or "schema.name"), oldest first. */
  rows(table: string): Row[] {
    const [found] = this.state.db.adminSync("SELECT to_regclass($1)::text AS name", [
      table.includes(".") ? table : `public.${table}`,
    ]);
    if (found.name === null) throw new Error(`No table ${table}`);
    const [result] = this.state.db.adminSync(
      `SELECT coalesce(json_agg(r), '[]')::text AS rows
       FROM (SELECT * FROM ${String(found.name)} ORDER BY ctid) r`,
    );
    return JSON.parse(String(result.rows)) as Row[];
  }

  /** Runs SQL as the database's superuser (e.g. a test's own table, policy or function) and
   *  answers the rows of its last statement; the REST layer sees new tables and functions. */
  sql(text: string, values?: unknown[]): Row[] {
    const rows = this.state.db.adminSync(text, values);
    this.state.reloadCatalogueSync();
    return rows;
  }

  injectFault(fault: FaultSpec): void {
    this.state.faults.add(fault);
  }

  /** Drops the faults not yet spent. */
  clearFaults(): void {
    this.state.faults.clear();
  }

  /** The requests waiting on a held fault or a held function answer ("METHOD path?query"). */
  heldRequests(): string[] {
    return this.state.held.list();
  }

  /** Lets every held request go on; answers how many there were. */
  releaseHeld(): number {
    return this.state.held.releaseAll();
  }

  /** Every later call of the hosted function `name` gets this answer (see `times`). */
  scriptFunction(name: string, answer: ScriptedAnswer): void {
    this.state.functionScripts.add(name, answer);
  }

  /** Later "chat" requests stream as the script says (see `times`): chunk cuts, separators,
   *  delays, the reply, an error event, a failure status or an end without "done". */
  scriptChat(script: ChatScript): void {
    this.state.chatScripts.add(script);
  }

  /** Replaces the user's memory library by `seed` (a library with every shape the memory pages
   *  meet by default); answers the ids of its memories and entities by their seed keys. */
  seedMemoryLibrary(userId: string, seed?: MemorySeed): SeededMemoryLibrary {
    return seedMemoryLibrarySync(this.state.db, userId, seed);
  }

  /** The next call(s) of a "memory" action fail, or answer with an `error` besides. */
  failMemoryAction(fault: MemoryFault): void {
    this.state.memoryFaults.add(fault);
  }

  /** Later calls of one "memory" action get this answer (see `times`); the others still run. */
  scriptMemoryAction(action: string, answer: ScriptedAnswer): void {
    this.state.memoryScripts.add(action, answer);
  }

  /** Moves the service's clock `seconds` away from the real time. */
  shiftClock(seconds: number): void {
    this.state.clock.setOffsetSeconds(seconds);
  }

  setAccessTokenTtl(seconds: number): void {
    this.state.accessTokenTtlSeconds = seconds;
  }

  setTusLocation(form: TusLocationForm): void {
    if (form !== "absolute" && form !== "relative") throw new Error(`No Location form ${form}`);
    this.state.tusLocation = form;
  }

  /** Creates a bucket, or changes an existing one. */
  createBucket(spec: BucketSpec): void {
    this.state.db.adminSync(
      `INSERT INTO storage.buckets (id, public, file_size_limit) VALUES ($1, $2, $3)
       ON CONFLICT (id) DO UPDATE SET public = EXCLUDED.public,
         file_size_limit = EXCLUDED.file_size_limit`,
      [spec.id, spec.public ?? false, spec.fileSizeLimit ?? null],
    );
  }

  buckets(): Row[] {
    return this.rows("storage.buckets");
  }

  /** Stores an object as the superuser, replacing one at the same name. */
  putObject(
    bucket: string,
    name: string,
    bytes: Buffer,
    options: { contentType?: string; owner?: string } = {},
  ): string {
    const metadata = objectMetadata(
      bytes.length,
      options.contentType ?? "application/octet-stream",
      "3600",
      this.state.nowIso(),
    );
    const [row] = this.state.db.adminSync(
      `INSERT INTO storage.objects (bucket_id, name, owner, metadata) VALUES ($1, $2, $3, $4)
       ON CONFLICT (bucket_id, name) DO UPDATE SET owner = EXCLUDED.owner,
         metadata = EXCLUDED.metadata, updated_at = now()
       RETURNING id::text`,
      [bucket, name, options.owner ?? null, JSON.stringify(metadata)],
    );
    const id = String(row.id);
    this.state.files.write(id, bytes);
    return id;
  }

  /** Deletes the object and its bytes, as the service's storage would; answers whether it was
   *  there. */
  deleteObject(bucket: string, name: string): boolean {
    const rows = this.state.db.adminSync(
      "DELETE FROM storage.objects WHERE bucket_id = $1 AND name = $2 RETURNING id::text",
      [bucket, name],
    );
    this.state.files.remove(rows.map((row) => String(row.id)));
    return rows.length > 0;
  }

  /** The stored objects (of one bucket or all), with their size and SHA-256. */
  objects(bucket?: string): StoredObject[] {
    const rows = this.state.db.adminSync(
      `SELECT id::text, bucket_id, name, owner::text AS owner, metadata ->> 'mimetype' AS mimetype
       FROM storage.objects WHERE $1::text IS NULL OR bucket_id = $1 ORDER BY bucket_id, name`,
      [bucket ?? null],
    );
    return rows.map((row) => {
      const bytes = this.state.files.read(String(row.id));
      return {
        bucket: String(row.bucket_id),
        name: String(row.name),
        size: bytes.length,
        sha256: sha256(bytes),
        contentType: String(row.mimetype),
        owner: row.owner === null ? null : String(row.owner),
      };
    });
  }

  objectBytes(bucket: string, name: string): Buffer {
    const [row] = this.state.db.adminSync(
      "SELECT id::text FROM storage.objects WHERE bucket_id = $1 AND name = $2",
      [bucket, name],
    );
    if (!row) throw new Error(`No object ${bucket}/${name}`);
    return this.state.files.read(String(row.id));
  }

  /** The resumable uploads the service holds, finished or not. */
  tusUploads(): TusUpload[] {
    return this.state.files.tusUploads().map((upload) => ({
      id: upload.id,
      bucket: upload.metadata.bucketName ?? null,
      name: upload.metadata.objectName ?? null,
      size: upload.size ?? null,
      offset: upload.offset,
      owner: upload.metadata.owner ?? null,
      complete: upload.size !== undefined && upload.offset === upload.size,
    }));
  }

  /** The byte ranges that PATCH requests added to resumable uploads, in order. */
  tusWrites(): TusWrite[] {
    return this.state.tusWrites.map((write) => ({ ...write }));
  }

  /** Ends the processing that "process-note" started: the note's status becomes the outcome
   *  (a change its owner's realtime subscriptions receive). */
  finishProcessing(noteId: string, outcome: ProcessingOutcome): void {
    finishProcessing(this.state, noteId, outcome);
  }

  /** The realtime channels that clients have joined, with their subscriptions. */
  realtimeChannels(): RealtimeChannelInfo[] {
    return this.state.realtime.channels();
  }

  /** Resolves once every change committed so far has gone out to its realtime subscribers. */
  realtimeSettled(): Promise<void> {
    return this.state.realtime.settled();
  }

  /** The next streaming connection plays `script`; scripts serve connections in order, then
   *  the default (Begin, and Termination after the client's Terminate). */
  scriptStream(script: StreamStep[]): void {
    this.state.streaming.addScript(script);
  }

  /** The streaming connections so far, oldest first, with every frame and control message. */
  streamConnections(): StreamConnection[] {
    return this.state.streaming.connections.map((connection) => ({
      ...connection,
      frames: [...connection.frames],
      controls: [...connection.controls],
    }));
  }

  /** The token that "assemblyai-token" hands out. */
  streamingToken(): string {
    return this.state.streaming.token;
  }

  requests(): LoggedRequest[] {
    return this.state.requests.map((request) => ({ ...request }));
  }

  clearRequests(): void {
    this.state.requests.length = 0;
  }
}

function numberField(body: unknown, name: string): number {
  const value = isRecord(body) ? body[name] : undefined;
  if (typeof value !== "number" || !Number.isFinite(value)) {
    throw new HttpError(400, { error: `"${name}" must be a number` });
  }
  return value;
}

function bodyRecord(request: StandinRequest): Record<string, unknown> {
  const body = readJson(request);
  if (!isRecord(body)) throw new HttpError(400, { error: "Expected a JSON object" });
  return body;
}

function bodyRows(request: StandinRequest): Row[] {
  const body = readJson(request);
  const rows = Array.isArray(body) ? body : [body];
  if (!rows.every(isRecord)) throw new HttpError(400, { error: "Expected rows" });
  return rows;
}

/** Routes with a name in the path: rows of a table, an object's bytes, a function's script. */
function namedRoute(
  control: StandinControl,
  request: StandinRequest,
  path: string,
): StandinResponse | undefined {
  const method = request.method;
  const table = /^\/rows\/([a-z_][a-z0-9_.]*)$/.exec(path)?.[1];
  if (table && method === "GET") return json(200, control.rows(table));
  if (table && method === "POST") return json(201, control.insertRows(table, bodyRows(request)));
  const object = /^\/objects\/([^/]+)\/(.+)$/.exec(path);
  if (object) {
    const [bucket, name] = [object[1], object[2]].map(decodeURIComponent);
    if (method === "GET") {
      const bytes = control.objectBytes(bucket, name);
      return { status: 200, headers: { "Content-Type": "application/octet-stream" }, body: bytes };
    }
    if (method === "PUT") {
      const id = control.putObject(bucket, name, request.body, {
        contentType: header(request, "content-type"),
        owner: header(request, "x-owner"),
      });
      return json(201, { id });
    }
  }
  if (path === "/chat-scripts" && method === "POST") {
    control.scriptChat(bodyRecord(request) as ChatScript);
    return empty(204);
  }
  const fn = /^\/functions\/([^/]+)$/.exec(path)?.[1];
  if (fn && method === "POST") {
    control.scriptFunction(decodeURIComponent(fn), bodyRecord(request) as ScriptedAnswer);
    return empty(204);
  }
  return undefined;
}

function route(
  control: StandinControl,
  request: StandinRequest,
): StandinResponse | Promise<StandinResponse> {
  const path = request.url.pathname.slice(CONTROL_PREFIX.length);
  const method = request.method;
  const named = namedRoute(control, request, path);
  if (named) return named;
  switch (`${method} ${path}`) {
    case "POST /reset":
      control.reset();
      return empty(204);
    case "POST /users":
      return json(201, control.addUser(bodyRecord(request) as unknown as SeedUser));
    case "GET /mail":
      return json(200, control.mailedCodes(request.url.searchParams.get("email") ?? ""));
    case "POST /provider-accounts": {
      const body = bodyRecord(request);
      control.setProviderAccount(
        String(body.provider),
        typeof body.email === "string" ? body.email : null,
      );
      return empty(204);
    }
    case "POST /integration-accounts": {
      const body = bodyRecord(request);
      control.setIntegrationAccount(
        String(body.provider) as IntegrationProvider,
        isRecord(body.account) ? (body.account as unknown as ProviderAccountSeed) : null,
      );
      return empty(204);
    }
    case "POST /referrals": {
      const body = bodyRecord(request);
      control.setReferral(String(body.userId), body as unknown as ReferralSeed);
      return empty(204);
    }
    case "POST /memory-library": {
      const body = bodyRecord(request);
      const seed = body.seed === undefined ? undefined : (body.seed as MemorySeed);
      return json(201, control.seedMemoryLibrary(String(body.userId), seed));
    }
    case "POST /memory-scripts": {
      const { action, ...answer } = bodyRecord(request);
      control.scriptMemoryAction(String(action), answer as ScriptedAnswer);
      return empty(204);
    }
    case "POST /memory-faults":
      control.failMemoryAction(bodyRecord(request) as unknown as MemoryFault);
      return empty(204);
    case "POST /faults":
      control.injectFault(bodyRecord(request) as unknown as FaultSpec);
      return empty(204);
    case "GET /held":
      return json(200, control.heldRequests());
    case "POST /held/release":
      return json(200, { released: control.releaseHeld() });
    case "POST /clock":
      control.shiftClock(numberField(readJson(request), "offsetSeconds"));
      return empty(204);
    case "POST /token-ttl":
      control.setAccessTokenTtl(numberField(readJson(request), "seconds"));
      return empty(204);
    case "POST /tus-location":
      control.setTusLocation(String(bodyRecord(request).form) as TusLocationForm);
      return empty(204);
    case "POST /sql": {
      const body = bodyRecord(request);
      const values = Array.isArray(body.values) ? body.values : undefined;
      return json(200, control.sql(String(body.sql), values));
    }
    case "GET /buckets":
      return json(200, control.buckets());
    case "POST /buckets":
      control.createBucket(bodyRecord(request) as unknown as BucketSpec);
      return empty(204);
    case "GET /objects":
      return json(200, control.objects(request.url.searchParams.get("bucket") ?? undefined));
    case "GET /tus-uploads":
      return json(200, control.tusUploads());
    case "GET /tus-writes":
      return json(200, control.tusWrites());
    case "POST /process-note/finish": {
      const body = bodyRecord(request);
      control.finishProcessing(String(body.noteId), body.status as ProcessingOutcome);
      return empty(204);
    }
    case "GET /realtime/channels":
      return json(200, control.realtimeChannels());
    case "POST /realtime/settle":
      return control.realtimeSettled().then(() => empty(204));
    case "GET /requests":
      return json(200, control.requests());
    case "POST /stream-scripts": {
      const script = readJson(request);
      if (!Array.isArray(script)) throw new HttpError(400, { error: "Expected a list of steps" });
      control.scriptStream(script as StreamStep[]);
      return empty(204);
    }
    case "GET /stream-connections":
      return json(200, control.streamConnections().map(connectionJson));
    case "DELETE /requests":
      control.clearRequests();
      return empty(204);
    default:
      throw new HttpError(404, { error: `No control route ${method} ${path}` });
  }
}

export function handleControl(
  control: StandinControl,
  request: StandinRequest,
): StandinResponse | Promise<StandinResponse> {
  try {
    return route(control, request);
  } catch (error) {
    if (error instanceof HttpError) throw error;
    throw new HttpError(400, { error: error instanceof Error ? error.message : String(error) });
  }
}
