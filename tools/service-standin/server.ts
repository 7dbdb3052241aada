// The stand-in for the hosted service: one HTTP server on 127.0.0.1 that routes each request to
// its service area (auth, tables, storage, resumable uploads, functions) or to the test control
// endpoint, after the faults a test injected have had their say. Its data lives in a database of
// its own on the run's PostgreSQL server.
import { randomBytes } from "node:crypto";
import { mkdtempSync } from "node:fs";
import { createServer, type IncomingMessage, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import type { Duplex } from "node:stream";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { AUTH_PREFIX, handleAuth } from "./auth";
import { CONTROL_PREFIX, handleControl, StandinControl } from "./control";
import { corsHeaders, preflightHeaders } from "./cors";
import { Cluster, CLUSTER_ENV } from "./db/cluster";
import { Database } from "./db/database";
import { cannedHeaders, type FaultRule } from "./faults";
import { FUNCTIONS_PREFIX, handleFunctions } from "./functions";
import { HttpError, isRecord, json, type StandinRequest, type StandinResponse } from "./http";
import { identifyCaller, requireApiKey } from "./identity";
import { STANDIN_MARKER } from "./marker";
import { PROVIDERS_PREFIX, WEB_APP_PREFIX, webAppPage } from "./oauth-providers";
import { REALTIME_PATH } from "./realtime/service";
import { Catalogue } from "./rest/catalogue";
import { handleRest, REST_PREFIX } from "./rest/handler";
import { StandinState, type LoggedRequest } from "./state";
import { ObjectFiles } from "./storage/files";
import {
  handleStorage,
  isOpenStoragePath,
  STORAGE_PREFIX,
  storageTokenError,
} from "./storage/service";
import { ResumableUploads, TUS_PATH } from "./storage/tus";
import { STREAM_PATH } from "./streaming";

/** How long the server keeps an idle connection open. */
const IDLE_CONNECTION_MS = 65_000;

export interface StandinOptions {
  /** 0 (the default) picks a free port. */
  port?: number;
  /** The public client key; a fresh one in the vendor's publishable form by default. */
  anonKey?: string;
}

export interface Standin {
  /** The service address, e.g. http://127.0.0.1:41234 (no trailing slash). */
  url: string;
  anonKey: string;
  /** The folder that holds the stored objects' bytes and the uploads in progress. */
  storageDir: string;
  control: StandinControl;
  close(): Promise<void>;
}

/** Paths a browser opens directly, without the client key (the provider sign-in page). */
// The chat function's gateway, like the hosted one, takes the user's token without the public key.
const OPEN_PATHS = new Set([`${AUTH_PREFIX}/authorize`, `${FUNCTIONS_PREFIX}/chat`]);
/** Bodies kept in the request log: what the app sends to tables and functions. */
const LOGGED_BODY_PREFIXES = [REST_PREFIX, FUNCTIONS_PREFIX];
const MAX_LOGGED_BODY = 64 * 1024;
const BASE62 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

/** A public client key of 46 characters in the vendor's publishable-key form. */
function freshPublicKey(): string {
  const random = [...randomBytes(31)].map((byte) => BASE62[byte % BASE62.length]).join("");
  return `sb_publishable_${random}`;
}

function underPrefix(path: string, prefix: string): boolean {
  return path === prefix || path.startsWith(`${prefix}/`);
}

function readBody(message: IncomingMessage): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    message.on("data", (chunk: Buffer) => chunks.push(chunk));
    message.on("end", () => resolve(Buffer.concat(chunks)));
    message.on("error", reject);
  });
}

/** Reads what is left of the request, so that an early answer does not cut the client off. */
function drain(message: IncomingMessage): Promise<void> {
  if (message.readableEnded || message.destroyed) return Promise.resolve();
  return new Promise((resolve) => {
    message.once("end", resolve);
    message.once("error", () => resolve());
    message.resume();
  });
}

function send(
  response: ServerResponse,
  answer: StandinResponse,
  extraHeaders: Record<string, string>,
) {
  response.writeHead(answer.status, {
    ...extraHeaders,
    ...answer.headers,
    Server: STANDIN_MARKER,
  });
  if (!answer.stream) {
    response.end(answer.body);
    return;
  }
  void writeStream(response, answer.stream);
}

/** Writes each chunk as soon as it is produced; a reader that went away ends the producer. */
async function writeStream(response: ServerResponse, stream: AsyncIterable<Buffer>) {
  try {
    for await (const chunk of stream) {
      if (response.destroyed) break;
      response.write(chunk);
    }
  } catch (error) {
    console.error("[standin] stream failed:", error);
  } finally {
    response.end();
  }
}

function failureAnswer(error: unknown): StandinResponse {
  if (error instanceof HttpError) return json(error.status, error.payload, error.headers);
  if (error instanceof URIError) return json(400, { message: "Malformed percent-encoding" });
  console.error("[standin] request failed:", error);
  return json(500, { message: error instanceof Error ? error.message : String(error) });
}

const SECRET_FIELDS = new Set(["password", "new_password"]);

/** The body with its passwords replaced, so the request log never holds one. */
function withoutSecrets(body: unknown): unknown {
  if (!isRecord(body)) return body;
  return Object.fromEntries(
    Object.entries(body).map(([key, value]) => [
      key,
      SECRET_FIELDS.has(key) ? "[redacted]" : value,
    ]),
  );
}

function loggedBody(request: StandinRequest): unknown {
  const path = request.url.pathname;
  if (!LOGGED_BODY_PREFIXES.some((prefix) => underPrefix(path, prefix))) return undefined;
  if (request.body.length === 0 || request.body.length > MAX_LOGGED_BODY) return undefined;
  try {
    return withoutSecrets(JSON.parse(request.body.toString("utf8")));
  } catch {
    return undefined;
  }
}

/** The control endpoint serves tests, not pages: a request a browser sends for a page (it carries
 *  Origin) or one addressed to another host name (DNS rebinding) is refused, so that no web page
 *  can reach its SQL or seeding. */
function controlAllowed(message: IncomingMessage): boolean {
  if (message.headers.origin !== undefined) return false;
  const host = message.headers.host?.replace(/:\d+$/, "");
  return host === "127.0.0.1" || host === "localhost";
}

/** The answer without its header `name` (whatever its case), and that header's value. */
function withoutHeader(answer: StandinResponse, name: string) {
  const headers = { ...answer.headers };
  const key = Object.keys(headers).find((candidate) => candidate.toLowerCase() === name);
  const value = key ? headers[key] : "";
  if (key) delete headers[key];
  return { answer: { ...answer, headers }, value };
}

/** Replaces the answer's Location header by the fault's form. */
function rewriteLocation(original: StandinResponse, form: string): StandinResponse {
  const { answer, value } = withoutHeader(original, "location");
  return {
    ...answer,
    headers: { ...answer.headers, Location: form.replaceAll("{location}", value) },
  };
}

class StandinServer {
  constructor(
    private readonly state: StandinState,
    private readonly control: StandinControl,
    private readonly uploads: ResumableUploads,
  ) {}

  private async serviceAnswer(
    message: IncomingMessage,
    url: URL,
    entry: LoggedRequest,
  ): Promise<StandinResponse> {
    const path = url.pathname;
    const method = message.method ?? "GET";
    const checked: StandinRequest = {
      method,
      url,
      headers: message.headers,
      body: Buffer.alloc(0),
    };
    if (underPrefix(path, TUS_PATH)) {
      requireApiKey(this.state, checked);
      const caller = identifyCaller(this.state, checked, storageTokenError);
      return this.uploads.handle(message, url, caller);
    }
    const request: StandinRequest = { ...checked, body: await readBody(message) };
    entry.body = loggedBody(request);
    // The integrations' sign-in pages and the maker's web pages: browser pages, no API key.
    if (underPrefix(path, PROVIDERS_PREFIX)) {
      return this.state.integrations.authorize(request, `${this.state.baseUrl}${WEB_APP_PREFIX}`);
    }
    if (underPrefix(path, WEB_APP_PREFIX)) return webAppPage(request);
    if (!OPEN_PATHS.has(path) && !isOpenStoragePath(method, path)) {
      requireApiKey(this.state, request);
    }
    if (underPrefix(path, AUTH_PREFIX)) return handleAuth(this.state, request);
    if (underPrefix(path, REST_PREFIX)) return handleRest(this.state, request);
    if (underPrefix(path, STORAGE_PREFIX)) return handleStorage(this.state, request);
    if (underPrefix(path, FUNCTIONS_PREFIX)) return handleFunctions(this.state, request);
    throw new HttpError(404, { message: `No service at ${path}` });
  }

  private async controlAnswer(message: IncomingMessage, url: URL): Promise<StandinResponse> {
    const request: StandinRequest = {
      method: message.method ?? "GET",
      url,
      headers: message.headers,
      body: await readBody(message),
    };
    return handleControl(this.control, request);
  }

  /** The answer to a request a fault acts on, or to a plain one; undefined drops the
   *  connection instead. */
  private async faultedAnswer(
    message: IncomingMessage,
    url: URL,
    entry: LoggedRequest,
    fault: FaultRule | undefined,
  ): Promise<StandinResponse | undefined> {
    if (fault?.drop) return undefined;
    if (fault?.hold) await this.state.held.hold(`${entry.method} ${entry.path}${entry.query}`);
    if (fault?.status !== undefined) {
      await drain(message);
      return json(
        fault.status,
        fault.body ?? { message: "Injected fault" },
        cannedHeaders(fault, this.state.clock.nowMs()),
      );
    }
    let answer: StandinResponse;
    try {
      answer = await this.serviceAnswer(message, url, entry);
    } catch (error) {
      answer = failureAnswer(error);
    }
    if (fault?.dropAnswer) return undefined;
    if (fault?.removeHeader !== undefined) {
      return withoutHeader(answer, fault.removeHeader.toLowerCase()).answer;
    }
    return fault?.location === undefined ? answer : rewriteLocation(answer, fault.location);
  }

  async serve(message: IncomingMessage, response: ServerResponse): Promise<void> {
    const cors = corsHeaders(message.headers);
    if (message.method === "OPTIONS") {
      send(response, { status: 204 }, preflightHeaders(message.headers));
      return;
    }
    const url = new URL(message.url ?? "/", this.state.baseUrl);
    if (underPrefix(url.pathname, CONTROL_PREFIX)) {
      const answer = controlAllowed(message)
        ? await this.controlAnswer(message, url).catch(failureAnswer)
        : json(403, { error: "The control endpoint does not answer web pages" });
      await drain(message);
      send(response, answer, {});
      return;
    }
    const entry: LoggedRequest = {
      method: message.method ?? "GET",
      path: url.pathname,
      query: url.search,
    };
    this.state.requests.push(entry);
    const fault = this.state.faults.take(entry.method, `${entry.path}${entry.query}`);
    const answer = await this.faultedAnswer(message, url, entry, fault);
    await this.state.realtime.beforeAnswer(entry.method);
    if (!answer) {
      message.socket.destroy();
      return;
    }
    await drain(message);
    send(response, answer, cors);
  }
}

/** The run's server when the test set-up started one, else a server of this instance's own. */
async function clusterForInstance(): Promise<{ cluster: Cluster; owned: boolean }> {
  const shared = process.env[CLUSTER_ENV];
  if (shared) return { cluster: Cluster.attach(shared), owned: false };
  return { cluster: await Cluster.start(), owned: true };
}

export async function startStandin({
  port = 0,
  anonKey = freshPublicKey(),
}: StandinOptions = {}): Promise<Standin> {
  const { cluster, owned } = await clusterForInstance();
  let db: Database;
  try {
    db = await Database.create(cluster);
  } catch (error) {
    if (owned) cluster.stopSync();
    throw error;
  }
  const files = new ObjectFiles(mkdtempSync(join(tmpdir(), "velka-standin-storage-")));
  const state = new StandinState(anonKey, db, await Catalogue.load(db), files);
  const control = new StandinControl(state);
  const standinServer = new StandinServer(state, control, new ResumableUploads(state));

  const server = createServer((message, response) => {
    standinServer.serve(message, response).catch((error: unknown) => {
      if (!response.headersSent) send(response, failureAnswer(error), corsHeaders(message.headers));
    });
  });
  // Idle connections stay open longer than any client keeps them: a client that reuses one the
  // server is closing at that moment sees its request reset (a test whose steps block the event
  // loop for a few seconds met the default 5 s). Every connection ends at `close`.
  server.keepAliveTimeout = IDLE_CONNECTION_MS;
  server.headersTimeout = IDLE_CONNECTION_MS + 1_000;
  server.on("upgrade", (message: IncomingMessage, socket: Duplex, head: Buffer) => {
    const url = new URL(message.url ?? "/", state.baseUrl);
    if (url.pathname === REALTIME_PATH) state.realtime.upgrade(message, socket, head, url);
    else if (url.pathname === STREAM_PATH) state.streaming.upgrade(message, socket, head, url);
    else socket.destroy();
  });
  await state.realtime.start();
  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve());
  });
  const address = server.address() as AddressInfo;
  state.baseUrl = `http://127.0.0.1:${address.port}`;

  return {
    url: state.baseUrl,
    anonKey,
    storageDir: files.root,
    control,
    close: async () => {
      state.held.releaseAll();
      state.streaming.closeAll();
      await state.realtime.stop();
      server.closeAllConnections();
      await new Promise<void>((resolve, reject) =>
        server.close((error) => (error ? reject(error) : resolve())),
      );
      await db.close();
      files.removeAll();
      if (owned) cluster.stopSync();
    },
  };
}
