// One stretch of live speech sent to the streaming speech-to-text service: opened once, streamed,
// ended by `finalize`, `cancel`, the service or a failure, never reconnected. Subscribers hear the
// running text of the turn being spoken, each committed turn, the states and the one failure.
import {
  BEGIN_TIMEOUT_MS,
  buildUrl,
  FINALIZE_TIMEOUT_MS,
  isRetryableCloseCode,
  PRE_READY_QUEUE_CAP,
  STREAM_AUDIO_FORMATS,
  TAIL_FLUSH_MS,
  type StreamAudioFormat,
  type StreamEvent,
  type StreamingSessionOptions,
  type StreamState,
} from "./protocol";

/** The part of a WebSocket the session uses. */
export interface StreamSocket {
  binaryType: string;
  readonly readyState: number;
  onmessage: ((event: { data: unknown }) => void) | null;
  onerror: ((event: unknown) => void) | null;
  onclose: ((event: { code: number; wasClean: boolean }) => void) | null;
  send(data: Uint8Array | string): void;
  close(): void;
}

export type StreamSocketConstructor = new (url: string) => StreamSocket;

export interface StreamingDependencies {
  WebSocket: StreamSocketConstructor;
  fetchToken: () => Promise<string>;
}

type Subscriber = (event: StreamEvent) => void;

const SOCKET_OPEN = 1;
const ORDER: readonly StreamState[] = ["idle", "connecting", "ready", "streaming", "finalizing"];
const REDACTED = "…";

const isFinal = (state: StreamState) => state === "closed" || state === "error";

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function asError(error: unknown): Error {
  return error instanceof Error ? error : new Error(String(error));
}

function newSessionId(): string {
  const random = Math.random().toString(36).slice(2, 10);
  return `dsk-${Date.now().toString(36)}-${random}`;
}

/** `error`'s text with the token (as sent in the URL, and as given) replaced by "…". */
function withoutToken(error: unknown, token: string): Error {
  const forms = [new URLSearchParams({ token }).toString().slice("token=".length), token];
  let text = errorText(error);
  for (const form of forms) text = text.replaceAll(form, REDACTED);
  return new Error(text);
}

interface ServiceMessage {
  type: string;
  [field: string]: unknown;
}

function parseServiceMessage(data: unknown): ServiceMessage | null {
  if (typeof data !== "string") return null;
  try {
    const message: unknown = JSON.parse(data);
    if (typeof message !== "object" || message === null) return null;
    return typeof (message as ServiceMessage).type === "string"
      ? (message as ServiceMessage)
      : null;
  } catch {
    return null;
  }
}

export class StreamingTranscriptionSession {
  readonly sessionId = newSessionId();
  readonly format: StreamAudioFormat;
  readonly sourceKind: string;

  private ws: StreamSocket | null = null;
  private state: StreamState = "idle";
  private readonly subscribers = new Set<Subscriber>();
  private preReadyQueue: Uint8Array[] = [];
  private preReadyDrops = 0;
  private frameHandlerInstalled = false;
  private sourceRunning = false;
  private lastError: Error | null = null;
  private closedPromise: Promise<void> = Promise.resolve();
  private settleClosed: { resolve: () => void; reject: (error: Error) => void } | null = null;
  private opened = false;
  /** Set when the session starts to close or fail, before its final state is entered. */
  private ended = false;
  private paused = false;
  private pendingFinal: { order: number; text: string } | null = null;
  private lastCommittedOrder: number | null = null;
  private beginTimer: ReturnType<typeof setTimeout> | null = null;
  private finalizeTimer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly options: StreamingSessionOptions,
    private readonly dependencies: StreamingDependencies,
  ) {
    this.format = options.source.format;
    this.sourceKind = options.source.source;
  }

  currentState(): StreamState {
    return this.state;
  }

  onEvent(subscriber: Subscriber): () => void {
    this.subscribers.add(subscriber);
    return () => {
      this.subscribers.delete(subscriber);
    };
  }

  async open(): Promise<void> {
    if (this.opened) throw new Error("[Stream] session.open() called twice");
    this.opened = true;
    this.closedPromise = new Promise<void>((resolve, reject) => {
      this.settleClosed = { resolve, reject };
    });
    this.closedPromise.catch(() => undefined);
    this.setState("connecting");

    const token = await this.obtainToken();
    if (this.ended) throw this.endedEarly();
    const url = buildUrl({ ...this.options, format: this.format }, token);
    try {
      this.ws = new this.dependencies.WebSocket(url);
      this.ws.binaryType = "arraybuffer";
    } catch (error) {
      const reported = withoutToken(error, token);
      this.fail(reported, true);
      throw reported;
    }
    const encoding = STREAM_AUDIO_FORMATS[this.format].encoding;
    console.info(`[Stream] opening sid=${this.sessionId} enc=${encoding} src=${this.sourceKind}`);

    const ready = this.readiness();
    this.beginTimer = setTimeout(() => {
      this.beginTimer = null;
      this.fail(new Error(`Begin timeout after ${BEGIN_TIMEOUT_MS}ms`), true);
    }, BEGIN_TIMEOUT_MS);
    this.attachSocket(this.ws);
    if (!this.frameHandlerInstalled) {
      this.frameHandlerInstalled = true;
      this.options.source.onFrame((frame) => this.handleFrame(frame));
    }
    try {
      await ready;
    } finally {
      this.clearBeginTimer();
    }

    await this.startSource();
    this.setState("streaming");
    this.flushQueue();
  }

  async finalize(): Promise<void> {
    if (this.ended) return;
    if (this.state !== "streaming" && this.state !== "ready") {
      throw new Error(`[Stream] finalize() in wrong state: ${this.state}`);
    }
    const tailFlushMs = this.options.tailFlushMs ?? TAIL_FLUSH_MS;
    if (tailFlushMs > 0) {
      await new Promise((resolve) => setTimeout(resolve, tailFlushMs));
      if (this.ended) return;
    }
    if (this.state === "streaming" || this.state === "ready") {
      this.sendControl("ForceEndpoint");
      await this.stopSource("finalize");
      if (this.ended) return this.closedPromise;
      this.setState("finalizing");
      this.sendControl("Terminate");
      this.finalizeTimer = setTimeout(() => {
        this.finalizeTimer = null;
        if (this.state !== "finalizing") return;
        console.warn(`[Stream] finalize timeout sid=${this.sessionId}`);
        this.endNormally();
      }, this.options.finalizeTimeoutMs ?? FINALIZE_TIMEOUT_MS);
    }
    return this.closedPromise;
  }

  pause(): void {
    if (this.paused || this.ended || this.state === "finalizing") return;
    this.paused = true;
    this.callSourceHook("pause");
  }

  resume(): void {
    if (!this.paused || this.ended || this.state === "finalizing") return;
    this.paused = false;
    this.callSourceHook("resume");
  }

  async cancel(): Promise<void> {
    if (this.ended) return;
    const stopped = this.stopSource("cancel");
    this.sendControl("Terminate");
    this.endNormally();
    await stopped;
  }

  private async obtainToken(): Promise<string> {
    const given = this.options.token;
    if (given !== undefined && given.trim() !== "") return given;
    try {
      return await this.dependencies.fetchToken();
    } catch (error) {
      const failure = asError(error);
      this.fail(failure, false);
      throw failure;
    }
  }

  /** Why `open` cannot report a streaming session: the failure, or an end before streaming. */
  private endedEarly(): Error {
    return this.lastError ?? new Error("stream closed before ready");
  }

  /** Settles with the service's Begin, or fails with whatever ended the session first. */
  private readiness(): Promise<void> {
    return new Promise<void>((resolve, reject) => {
      const stop = this.onEvent((event) => {
        if (event.kind === "state" && event.state === "ready") {
          stop();
          resolve();
        } else if (event.kind === "error") {
          stop();
          reject(event.error);
        } else if (event.kind === "state" && isFinal(event.state)) {
          stop();
          reject(this.endedEarly());
        }
      });
    });
  }

  private async startSource(): Promise<void> {
    if (this.state !== "ready") throw this.endedEarly();
    try {
      await this.options.source.start();
    } catch (error) {
      console.warn(`[Stream] source.start() failed: ${errorText(error)}`);
      const failure = asError(error);
      this.fail(failure, false);
      throw failure;
    }
    if (this.state !== "ready") {
      // The session ended or began finishing while the source started: it must not keep running.
      await this.options.source.stop().catch(() => undefined);
      throw this.lastError ?? new Error("stream ended before streaming");
    }
    this.sourceRunning = true;
  }

  private async stopSource(during: "finalize" | "cancel"): Promise<void> {
    this.sourceRunning = false;
    try {
      await this.options.source.stop();
    } catch (error) {
      console.warn(`[Stream] source.stop() raised during ${during}: ${errorText(error)}`);
    }
  }

  private callSourceHook(hook: "pause" | "resume"): void {
    try {
      this.options.source[hook]?.();
    } catch (error) {
      console.warn(`[Stream] source.${hook} threw: ${errorText(error)}`);
    }
  }

  private attachSocket(ws: StreamSocket): void {
    ws.onmessage = (event) => this.handleMessage(event.data);
    ws.onerror = () => this.fail(new Error("websocket transport error"), true);
    ws.onclose = (event) => this.handleClose(ws, event.code, event.wasClean);
  }

  private handleClose(ws: StreamSocket, code: number, clean: boolean): void {
    console.info(`[Stream] socket closed sid=${this.sessionId} code=${code} clean=${clean}`);
    if (this.ws === ws) this.ws = null;
    if (this.ended) return;
    if (this.state === "finalizing") {
      this.endNormally();
      return;
    }
    this.commitHeldFinal();
    this.fail(new Error(`stream closed unexpectedly (code=${code})`), isRetryableCloseCode(code));
  }

  private handleMessage(data: unknown): void {
    const message = parseServiceMessage(data);
    if (!message || this.ended) return;
    switch (message.type) {
      case "Begin":
        console.info(`[Stream] begin sid=${this.sessionId} aai=${String(message.id ?? "-")}`);
        this.setState("ready");
        break;
      case "Turn":
        if (!this.paused) this.handleTurn(message);
        break;
      case "Termination":
        console.info(
          `[Stream] terminated sid=${this.sessionId} session=${String(message.session_duration_seconds ?? 0)}s`,
        );
        this.endNormally();
        break;
      case "Error": {
        const code = typeof message.error_code === "number" ? message.error_code : 0;
        const text = typeof message.error === "string" ? message.error : "";
        console.warn(`[Stream] server error code=${code} msg=${text}`);
        this.commitHeldFinal();
        this.fail(new Error(`${code}: ${text || "streaming error"}`), isRetryableCloseCode(code));
        break;
      }
    }
  }

  private handleTurn(message: ServiceMessage): void {
    const order = typeof message.turn_order === "number" ? message.turn_order : 0;
    if (this.pendingFinal && this.pendingFinal.order !== order) this.commitHeldFinal();
    const text = typeof message.transcript === "string" ? message.transcript : "";
    if (message.end_of_turn !== true) {
      if (text !== "") this.emit({ kind: "partial", text });
      return;
    }
    if (this.isCommitted(order)) return;
    if (text === "") {
      this.pendingFinal = null;
    } else if (message.turn_is_formatted === true) {
      this.pendingFinal = null;
      this.commit(order, text);
    } else {
      this.pendingFinal = { order, text };
      this.emit({ kind: "partial", text });
    }
  }

  private isCommitted(order: number): boolean {
    return this.lastCommittedOrder !== null && this.lastCommittedOrder >= order;
  }

  private commit(order: number, text: string): void {
    this.lastCommittedOrder = order;
    this.emit({ kind: "partial", text: "" });
    this.emit({ kind: "segment", text });
  }

  private commitHeldFinal(): void {
    const held = this.pendingFinal;
    this.pendingFinal = null;
    if (held && !this.isCommitted(held.order)) this.commit(held.order, held.text);
  }

  private socketOpen(): StreamSocket | null {
    return this.ws && this.ws.readyState === SOCKET_OPEN ? this.ws : null;
  }

  private handleFrame(frame: Uint8Array): void {
    if (this.ended || this.paused) return;
    const ws = this.socketOpen();
    if (!ws || this.state !== "streaming") {
      if (this.preReadyQueue.length >= (this.options.preReadyQueueCap ?? PRE_READY_QUEUE_CAP)) {
        this.preReadyQueue.shift();
        this.preReadyDrops += 1;
      }
      this.preReadyQueue.push(frame);
      return;
    }
    try {
      ws.send(frame);
    } catch (error) {
      console.warn(`[Stream] send() failed: ${errorText(error)}`);
    }
  }

  private flushQueue(): void {
    const ws = this.socketOpen();
    if (this.preReadyQueue.length === 0 || !ws) return;
    console.info(
      `[Stream] flushing ${this.preReadyQueue.length} pre-ready frames (drops=${this.preReadyDrops})`,
    );
    const frames = this.preReadyQueue;
    this.preReadyQueue = [];
    for (const frame of frames) {
      try {
        ws.send(frame);
      } catch (error) {
        console.warn(`[Stream] send() failed: ${errorText(error)}`);
        break;
      }
    }
  }

  private sendControl(type: "ForceEndpoint" | "Terminate"): void {
    const ws = this.socketOpen();
    if (!ws) return;
    try {
      ws.send(JSON.stringify({ type }));
    } catch (error) {
      console.warn(`[Stream] control send failed: ${errorText(error)}`);
    }
  }

  private endNormally(): void {
    if (this.ended) return;
    this.ended = true;
    this.commitHeldFinal();
    this.closeSocket();
    this.stopSourceIfRunning();
    this.setState("closed");
    this.settleClosed?.resolve();
  }

  private fail(error: Error, retryable: boolean): void {
    if (this.ended) return;
    this.ended = true;
    this.lastError = error;
    this.emit({ kind: "error", error, retryable });
    this.setState("error");
    this.closeSocket();
    this.stopSourceIfRunning();
    this.settleClosed?.reject(error);
  }

  private stopSourceIfRunning(): void {
    if (!this.sourceRunning) return;
    this.sourceRunning = false;
    this.options.source.stop().catch(() => undefined);
  }

  private clearBeginTimer(): void {
    if (this.beginTimer !== null) clearTimeout(this.beginTimer);
    this.beginTimer = null;
  }

  private closeSocket(): void {
    this.clearBeginTimer();
    if (this.finalizeTimer !== null) clearTimeout(this.finalizeTimer);
    this.finalizeTimer = null;
    const ws = this.ws;
    this.ws = null;
    try {
      ws?.close();
    } catch {
      // Closing is best effort: the session has ended either way.
    }
  }

  /** States only move forward, and nothing leaves "closed" or "error". */
  private setState(next: StreamState): void {
    if (next === this.state || isFinal(this.state)) return;
    if (!isFinal(next) && ORDER.indexOf(next) < ORDER.indexOf(this.state)) return;
    this.state = next;
    console.info(`[Stream] ${this.sessionId} -> ${next}`);
    this.emit({ kind: "state", state: next });
  }

  private emit(event: StreamEvent): void {
    for (const subscriber of [...this.subscribers]) {
      try {
        subscriber(event);
      } catch (error) {
        console.warn(`[Stream] subscriber threw: ${errorText(error)}`);
      }
    }
  }
}
