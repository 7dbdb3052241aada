// The streaming speech-to-text service (a WebSocket at /v3/ws) and the hosted function
// "assemblyai-token" that hands out its token. A connection must carry the instance's token and
// the query the service reads; it then plays a test's script of service messages (by default:
// Begin, and Termination once the client sends Terminate) and records every frame and control
// message the client sends. It transcribes nothing.
import { randomBytes, randomUUID } from "node:crypto";
import type { IncomingMessage } from "node:http";
import type { Duplex } from "node:stream";
import { WebSocketServer, type RawData, type WebSocket } from "ws";
import { HttpError, json, type StandinResponse } from "./http";
import type { Caller } from "./identity";

export const STREAM_PATH = "/v3/ws";

/** Close codes of the service: a refused token, and a query or message it cannot read. */
const CLOSE_UNAUTHORIZED = 1008;
const CLOSE_INVALID = 3006;
const CLOSE_ABNORMAL = 1006;
const BYTES_PER_SECOND = 16000 * 2;

/** One step of a scripted connection, played in order. After the last step the socket stays
 *  open (held) until the client closes it, unless a step closed it. */
export type StreamStep =
  /** Sends a text message: an object as JSON, a text as it is. */
  | { send: unknown }
  /** Waits until the client has sent this control message (counting ones sent earlier). */
  | { waitFor: "ForceEndpoint" | "Terminate" }
  /** Waits until the client has sent this many binary frames in all. */
  | { waitForFrames: number }
  /** Closes the socket with this code. */
  | { close: number; reason?: string };

/** The script of a connection without one of its own: Begin; Termination and a normal close
 *  after the client's Terminate. Both messages carry computed values. */
const DEFAULT_SCRIPT: StreamStep[] = [
  { send: "Begin" },
  { waitFor: "Terminate" },
  { send: "Termination" },
  { close: 1000 },
];

export interface StreamFrame {
  /** Milliseconds from the connection's start. */
  atMs: number;
  bytes: Buffer;
}

export interface StreamControl {
  atMs: number;
  /** The message as JSON when it is, else its text. */
  message: unknown;
}

export interface StreamConnection {
  /** The query of the socket address, the token included. */
  query: Record<string, string>;
  /** Whether the token was the one the instance hands out. */
  authorized: boolean;
  frames: StreamFrame[];
  controls: StreamControl[];
  /** The close code and who closed first, once closed. */
  closed: { code: number; by: "client" | "service" } | null;
}

/** A connection as the control endpoint shows it: frames as base64. */
export function connectionJson(connection: StreamConnection) {
  return {
    ...connection,
    frames: connection.frames.map((frame) => ({
      atMs: frame.atMs,
      size: frame.bytes.length,
      b64: frame.bytes.toString("base64"),
    })),
  };
}

/** What the query must hold; answers the problem, or null. */
function queryProblem(query: URLSearchParams): string | null {
  if (query.get("encoding") !== "pcm_s16le") return "encoding must be pcm_s16le";
  if (query.get("sample_rate") !== "16000") return "sample_rate must be 16000";
  const languages = query.get("language_codes");
  if (languages !== null) {
    try {
      const parsed: unknown = JSON.parse(languages);
      if (!Array.isArray(parsed) || !parsed.every((code) => typeof code === "string")) {
        return "language_codes must be a JSON array of texts";
      }
    } catch {
      return "language_codes must be a JSON array of texts";
    }
  }
  return null;
}

/** Plays one connection's script and keeps its record. */
class ScriptedConnection {
  private readonly started = Date.now();
  private readonly sessionId = randomUUID();
  private wake: (() => void) | null = null;

  constructor(
    private readonly socket: WebSocket,
    readonly record: StreamConnection,
  ) {
    socket.on("message", (data, isBinary) => this.receive(data, isBinary));
    socket.on("close", (code) => {
      this.record.closed ??= { code, by: "client" };
      this.wakeUp();
    });
  }

  async play(script: StreamStep[]): Promise<void> {
    for (const step of script) {
      if (this.record.closed) return;
      if ("send" in step) this.socket.send(this.message(step.send));
      else if ("waitFor" in step) await this.until(() => this.controlCount(step.waitFor) > 0);
      else if ("waitForFrames" in step)
        await this.until(() => this.record.frames.length >= step.waitForFrames);
      else this.close(step.close, step.reason);
    }
  }

  /** 1006 drops the connection without a closing handshake, as a failed network does. */
  close(code: number, reason = ""): void {
    this.record.closed ??= { code, by: "service" };
    if (code === CLOSE_ABNORMAL) this.socket.terminate();
    else this.socket.close(code, reason);
  }

  private receive(data: RawData, isBinary: boolean): void {
    const bytes = Buffer.isBuffer(data)
      ? data
      : Buffer.concat(Array.isArray(data) ? data : [Buffer.from(data)]);
    const atMs = Date.now() - this.started;
    if (isBinary) {
      this.record.frames.push({ atMs, bytes });
    } else {
      const text = bytes.toString("utf8");
      let message: unknown = text;
      try {
        message = JSON.parse(text);
      } catch {
        // Recorded as the text it is.
      }
      this.record.controls.push({ atMs, message });
    }
    this.wakeUp();
  }

  private controlCount(type: string): number {
    return this.record.controls.filter(
      (control) =>
        typeof control.message === "object" &&
        control.message !== null &&
        (control.message as { type?: unknown }).type === type,
    ).length;
  }

  private async until(condition: () => boolean): Promise<void> {
    while (!condition() && !this.record.closed) {
      await new Promise<void>((resolve) => (this.wake = resolve));
    }
  }

  private wakeUp(): void {
    const wake = this.wake;
    this.wake = null;
    wake?.();
  }

  /** The text of a scripted message; "Begin" and "Termination" stand for computed ones. */
  private message(send: unknown): string {
    if (send === "Begin") {
      return JSON.stringify({
        type: "Begin",
        id: this.sessionId,
        expires_at: Math.floor(this.started / 1000) + 3600,
      });
    }
    if (send === "Termination") {
      const audio = this.record.frames.reduce((sum, frame) => sum + frame.bytes.length, 0);
      return JSON.stringify({
        type: "Termination",
        audio_duration_seconds: audio / BYTES_PER_SECOND,
        session_duration_seconds: (Date.now() - this.started) / 1000,
      });
    }
    return typeof send === "string" ? send : JSON.stringify(send);
  }
}

export class StreamingService {
  /** The token "assemblyai-token" hands out for this instance's whole run. */
  readonly token = randomBytes(24).toString("base64url");
  readonly connections: StreamConnection[] = [];
  private readonly scripts: StreamStep[][] = [];
  private readonly sockets = new WebSocketServer({ noServer: true });

  /** The hosted function: the token, for signed-in callers only. */
  tokenFunction(caller: Caller): StandinResponse {
    if (caller.role !== "authenticated") throw new HttpError(401, { error: "Unauthorized" });
    return json(200, { token: this.token });
  }

  /** The next connection plays `script`; each script serves one connection, in order. */
  addScript(script: StreamStep[]): void {
    this.scripts.push(script);
  }

  reset(): void {
    this.scripts.length = 0;
    this.connections.length = 0;
  }

  /** Takes over an upgrade request for the streaming path. */
  upgrade(message: IncomingMessage, socket: Duplex, head: Buffer, url: URL): void {
    this.sockets.handleUpgrade(message, socket, head, (ws) => this.accept(ws, url.searchParams));
  }

  /** Ends every open connection at once. */
  closeAll(): void {
    for (const client of this.sockets.clients) client.terminate();
    this.sockets.close();
  }

  private accept(ws: WebSocket, query: URLSearchParams): void {
    const record: StreamConnection = {
      query: Object.fromEntries(query),
      authorized: query.get("token") === this.token,
      frames: [],
      controls: [],
      closed: null,
    };
    this.connections.push(record);
    const connection = new ScriptedConnection(ws, record);
    if (!record.authorized) return connection.close(CLOSE_UNAUTHORIZED, "Unauthorized connection");
    const problem = queryProblem(query);
    if (problem) return connection.close(CLOSE_INVALID, problem);
    void connection.play(this.scripts.shift() ?? DEFAULT_SCRIPT);
  }
}
