// The stand-in for the hosted service: one HTTP server on 127.0.0.1 that routes each request to
// its service area (auth, tables, functions) or to the test control endpoint.
import { createServer, type IncomingMessage, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";
import { AUTH_PREFIX, handleAuth } from "./auth";
import { CONTROL_PREFIX, handleControl, StandinControl } from "./control";
import { corsHeaders, preflightHeaders } from "./cors";
import { FUNCTIONS_PREFIX, handleFunctions } from "./functions";
import { HttpError, json, type StandinRequest, type StandinResponse } from "./http";
import { requireApiKey } from "./identity";
import { handleRest, REST_PREFIX } from "./rest";
import { StandinState } from "./state";

export const STANDIN_ANON_KEY = "standin-public-client-key";

export interface StandinOptions {
  /** 0 (the default) picks a free port. */
  port?: number;
  anonKey?: string;
}

export interface Standin {
  /** The service address, e.g. http://127.0.0.1:41234 (no trailing slash). */
  url: string;
  anonKey: string;
  control: StandinControl;
  close(): Promise<void>;
}

/** Paths a browser opens directly, without the client key (the provider sign-in page). */
const OPEN_PATHS = new Set([`${AUTH_PREFIX}/authorize`]);

function underPrefix(path: string, prefix: string): boolean {
  return path === prefix || path.startsWith(`${prefix}/`);
}

function serviceAnswer(state: StandinState, request: StandinRequest): StandinResponse {
  const path = request.url.pathname;
  if (!OPEN_PATHS.has(path)) requireApiKey(state, request);
  if (underPrefix(path, AUTH_PREFIX)) return handleAuth(state, request);
  if (underPrefix(path, REST_PREFIX)) return handleRest(state, request);
  if (underPrefix(path, FUNCTIONS_PREFIX)) return handleFunctions(state, request);
  throw new HttpError(404, { message: `No service at ${path}` });
}

function readBody(message: IncomingMessage): Promise<Buffer> {
  return new Promise((resolve, reject) => {
    const chunks: Buffer[] = [];
    message.on("data", (chunk: Buffer) => chunks.push(chunk));
    message.on("end", () => resolve(Buffer.concat(chunks)));
    message.on("error", reject);
  });
}

function send(
  response: ServerResponse,
  answer: StandinResponse,
  extraHeaders: Record<string, string>,
) {
  response.writeHead(answer.status, { ...extraHeaders, ...answer.headers });
  response.end(answer.body);
}

function failureAnswer(error: unknown): StandinResponse {
  if (error instanceof HttpError) return json(error.status, error.payload, error.headers);
  return json(500, { message: error instanceof Error ? error.message : String(error) });
}

export async function startStandin({
  port = 0,
  anonKey = STANDIN_ANON_KEY,
}: StandinOptions = {}): Promise<Standin> {
  const state = new StandinState(anonKey);
  const control = new StandinControl(state);

  const server = createServer((message, response) => {
    void (async () => {
      const cors = corsHeaders(message.headers);
      if (message.method === "OPTIONS") {
        send(response, { status: 204 }, preflightHeaders(message.headers));
        return;
      }
      const request: StandinRequest = {
        method: message.method ?? "GET",
        url: new URL(message.url ?? "/", state.baseUrl),
        headers: message.headers,
        body: await readBody(message),
      };
      const path = request.url.pathname;
      let answer: StandinResponse;
      if (underPrefix(path, CONTROL_PREFIX)) {
        try {
          answer = handleControl(control, request);
        } catch (error) {
          answer = failureAnswer(error);
        }
        send(response, answer, cors);
        return;
      }
      state.requests.push({ method: request.method, path, query: request.url.search });
      const fault = state.faults.take(request.method, `${path}${request.url.search}`);
      if (fault?.drop) {
        message.socket.destroy();
        return;
      }
      if (fault) {
        answer = json(
          fault.status ?? 500,
          fault.body ?? { message: "Injected fault" },
          fault.headers,
        );
      } else {
        try {
          answer = serviceAnswer(state, request);
        } catch (error) {
          answer = failureAnswer(error);
        }
      }
      send(response, answer, cors);
    })().catch((error: unknown) => {
      console.error("[standin] request failed:", error);
      if (!response.headersSent) send(response, failureAnswer(error), corsHeaders(message.headers));
    });
  });

  await new Promise<void>((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve());
  });
  const address = server.address() as AddressInfo;
  state.baseUrl = `http://127.0.0.1:${address.port}`;

  return {
    url: state.baseUrl,
    anonKey,
    control,
    close: () =>
      new Promise<void>((resolve, reject) => {
        server.closeAllConnections();
        server.close((error) => (error ? reject(error) : resolve()));
      }),
  };
}
