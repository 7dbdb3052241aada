// Request and answer records of the stand-in, and the helpers every service area uses.
import type { IncomingHttpHeaders } from "node:http";

export interface StandinRequest {
  method: string;
  url: URL;
  headers: IncomingHttpHeaders;
  body: Buffer;
}

export interface StandinResponse {
  status: number;
  headers?: Record<string, string>;
  body?: string | Buffer;
  /** A body written chunk by chunk as it is produced (instead of `body`). */
  stream?: AsyncIterable<Buffer>;
}

/** A failure that becomes the answer as it stands. */
export class HttpError extends Error {
  constructor(
    readonly status: number,
    readonly payload: unknown,
    readonly headers: Record<string, string> = {},
  ) {
    super(typeof payload === "string" ? payload : JSON.stringify(payload));
  }
}

export function json(
  status: number,
  value: unknown,
  headers: Record<string, string> = {},
): StandinResponse {
  return {
    status,
    headers: { "Content-Type": "application/json", ...headers },
    body: JSON.stringify(value),
  };
}

export function empty(status: number, headers: Record<string, string> = {}): StandinResponse {
  return { status, headers };
}

export function header(request: StandinRequest, name: string): string | undefined {
  const value = request.headers[name.toLowerCase()];
  return Array.isArray(value) ? value.join(", ") : value;
}

/** The request body as JSON; an unreadable body is a 400. */
export function readJson(request: StandinRequest): unknown {
  if (request.body.length === 0) return undefined;
  try {
    return JSON.parse(request.body.toString("utf8")) as unknown;
  } catch {
    throw new HttpError(400, { message: "Request body is not valid JSON" });
  }
}

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The bearer token of the Authorization header, or undefined. */
export function bearerToken(request: StandinRequest): string | undefined {
  const authorization = header(request, "authorization");
  const match = authorization?.match(/^Bearer\s+(.+)$/i);
  return match?.[1];
}
