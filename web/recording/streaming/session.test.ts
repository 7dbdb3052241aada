// The streaming session against a scripted socket and source, on fake timers.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { buildUrl, type StreamAudioSource, type StreamEvent } from "./protocol";
import { StreamingTranscriptionSession, type StreamSocket } from "./session";

const OPEN = 1;
const CLOSED = 3;

class FakeSocket implements StreamSocket {
  static made: FakeSocket[] = [];
  binaryType = "blob";
  readyState = 0;
  onmessage: StreamSocket["onmessage"] = null;
  onerror: StreamSocket["onerror"] = null;
  onclose: StreamSocket["onclose"] = null;
  readonly sent: Array<Uint8Array | string> = [];
  closeCalls = 0;

  constructor(readonly url: string) {
    FakeSocket.made.push(this);
  }

  send(data: Uint8Array | string): void {
    if (this.readyState !== OPEN) throw new Error("socket is not open");
    this.sent.push(data);
  }

  close(): void {
    this.closeCalls += 1;
    this.readyState = CLOSED;
  }

  receive(message: unknown): void {
    this.onmessage?.({ data: typeof message === "string" ? message : JSON.stringify(message) });
  }

  closeFromService(code: number): void {
    this.readyState = CLOSED;
    this.onclose?.({ code, wasClean: code === 1000 });
  }

  frames(): Uint8Array[] {
    return this.sent.filter((item): item is Uint8Array => typeof item !== "string");
  }

  controls(): string[] {
    return this.sent
      .filter((item): item is string => typeof item === "string")
      .map((text) => (JSON.parse(text) as { type: string }).type);
  }
}

class FakeSource implements StreamAudioSource {
  readonly format = "pcm16-16k";
  readonly source = "mic";
  receiver: ((frame: Uint8Array) => void) | null = null;
  receiversSet = 0;
  running = false;
  starts = 0;
  stops = 0;
  startResult: () => Promise<void> = () => Promise.resolve();

  onFrame(receiver: (frame: Uint8Array) => void): void {
    this.receiversSet += 1;
    this.receiver = receiver;
  }

  async start(): Promise<void> {
    this.starts += 1;
    await this.startResult();
    this.running = true;
  }

  async stop(): Promise<void> {
    this.stops += 1;
    this.running = false;
  }

  push(...values: number[]): void {
    for (const value of values) this.receiver?.(new Uint8Array([value]));
  }
}

let source: FakeSource;
let fetchToken: ReturnType<typeof vi.fn<() => Promise<string>>>;

function makeSession(
  options: Partial<ConstructorParameters<typeof StreamingTranscriptionSession>[0]> = {},
) {
  const session = new StreamingTranscriptionSession(
    { source, ...options },
    { WebSocket: FakeSocket, fetchToken },
  );
  const events: StreamEvent[] = [];
  session.onEvent((event) => events.push(event));
  return { session, events };
}

const flush = () => vi.advanceTimersByTimeAsync(0);

function socket(): FakeSocket {
  const made = FakeSocket.made.at(-1);
  if (!made) throw new Error("no socket was made");
  return made;
}

/** Opens a session up to the service's Begin; answers the session and the pending `open`. */
async function connect(options: Parameters<typeof makeSession>[0] = {}) {
  const made = makeSession(options);
  const opening = made.session.open();
  opening.catch(() => undefined);
  await flush();
  socket().readyState = OPEN;
  return { ...made, opening };
}

async function streaming(options: Parameters<typeof makeSession>[0] = {}) {
  const made = await connect(options);
  socket().receive({ type: "Begin", id: "aai-1" });
  await made.opening;
  return made;
}

const texts = (events: StreamEvent[]) =>
  events
    .filter((event) => event.kind === "partial" || event.kind === "segment")
    .map((event) => `${event.kind}:${"text" in event ? event.text : ""}`);

const failures = (events: StreamEvent[]) =>
  events
    .filter((event) => event.kind === "error")
    .map((event) => ({ message: event.error.message, retryable: event.retryable }));

const turn = (order: number, transcript: string, end = false, formatted = false) => ({
  type: "Turn",
  turn_order: order,
  transcript,
  end_of_turn: end,
  turn_is_formatted: formatted,
});

function queryOf(url: string): Record<string, string> {
  return Object.fromEntries(new URL(url).searchParams);
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, "info").mockImplementation(() => undefined);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  FakeSocket.made = [];
  source = new FakeSource();
  fetchToken = vi.fn(() => Promise.resolve("fetched-token"));
});

afterEach(() => {
  vi.useRealTimers();
});

describe("buildUrl", () => {
  const base = "wss://stream.test/v3/ws";
  it.each([
    {
      name: "no model: formatted turns",
      options: {},
      token: "t1",
      url: `${base}?encoding=pcm_s16le&token=t1&sample_rate=16000&format_turns=true`,
    },
    {
      name: "the self-formatting model: no format_turns",
      options: { speechModel: "universal-3-5-pro" },
      token: "t1",
      url: `${base}?encoding=pcm_s16le&token=t1&sample_rate=16000&speech_model=universal-3-5-pro`,
    },
    {
      name: "another model still asks for formatted turns",
      options: { speechModel: "universal-streaming-multilingual" },
      token: "t1",
      url: `${base}?encoding=pcm_s16le&token=t1&sample_rate=16000&speech_model=universal-streaming-multilingual&format_turns=true`,
    },
    {
      name: "a blank language entry is dropped, the others kept unchanged",
      options: { languageCodes: ["en", "  ", "de "] },
      token: "t1",
      url: `${base}?encoding=pcm_s16le&token=t1&sample_rate=16000&format_turns=true&language_codes=%5B%22en%22%2C%22de+%22%5D`,
    },
    {
      name: "only blank languages: no language_codes",
      options: { languageCodes: [" "] },
      token: "t1",
      url: `${base}?encoding=pcm_s16le&token=t1&sample_rate=16000&format_turns=true`,
    },
    {
      name: "trailing slashes of the endpoint removed, the token form-encoded",
      options: { endpoint: `${base}//` },
      token: " a b&c ",
      url: `${base}?encoding=pcm_s16le&token=+a+b%26c+&sample_rate=16000&format_turns=true`,
    },
  ])("$name", ({ options, token, url }) => {
    expect(buildUrl({ format: "pcm16-16k", endpoint: base, ...options }, token)).toBe(url);
  });

  it("uses the published streaming address by default", () => {
    expect(buildUrl({ format: "pcm16-16k" }, "t")).toMatch(
      /^wss:\/\/streaming\.assemblyai\.com\/v3\/ws\?encoding=/,
    );
  });
});

describe("the token", () => {
  it.each([
    { given: undefined, sent: "fetched-token", fetched: 1 },
    { given: "   ", sent: "fetched-token", fetched: 1 },
    { given: " own-token ", sent: " own-token ", fetched: 0 },
  ])("given $given: sends $sent", async ({ given, sent, fetched }) => {
    await connect({ token: given });
    expect(fetchToken).toHaveBeenCalledTimes(fetched);
    expect(queryOf(socket().url).token).toBe(sent);
    expect(socket().binaryType).toBe("arraybuffer");
  });

  it("a failed fetch fails the session, not retryable, without a socket", async () => {
    fetchToken.mockRejectedValue(new Error("assemblyai-token returned no token"));
    const { session, events } = makeSession();
    await expect(session.open()).rejects.toThrow("assemblyai-token returned no token");
    expect(failures(events)).toEqual([
      { message: "assemblyai-token returned no token", retryable: false },
    ]);
    expect(session.currentState()).toBe("error");
    expect(FakeSocket.made).toHaveLength(0);
  });
});

describe("opening", () => {
  it("goes connecting, ready, streaming; starts the source once Begin came", async () => {
    const { session, events, opening } = await connect();
    expect(source.starts).toBe(0);
    socket().receive({ type: "Begin", id: "aai-1" });
    await opening;
    expect(session.currentState()).toBe("streaming");
    expect(source.starts).toBe(1);
    expect(events.filter((e) => e.kind === "state").map((e) => e.state)).toEqual([
      "connecting",
      "ready",
      "streaming",
    ]);
    await expect(session.open()).rejects.toThrow("[Stream] session.open() called twice");
    expect(session.currentState()).toBe("streaming");
  });

  it("no Begin within 12 s: one retryable error, state error, open rejects", async () => {
    const { session, events, opening } = await connect();
    await vi.advanceTimersByTimeAsync(11_999);
    expect(session.currentState()).toBe("connecting");
    await vi.advanceTimersByTimeAsync(1);
    await expect(opening).rejects.toThrow("Begin timeout after 12000ms");
    expect(failures(events)).toEqual([{ message: "Begin timeout after 12000ms", retryable: true }]);
    expect(session.currentState()).toBe("error");
    expect(socket().closeCalls).toBe(1);
    expect(source.starts).toBe(0);
  });

  it("a socket that cannot be made is reported without the token", async () => {
    class RefusingSocket extends FakeSocket {
      constructor(url: string) {
        super(url);
        throw new SyntaxError(`The URL '${url}' is invalid.`);
      }
    }
    const session = new StreamingTranscriptionSession(
      { source, token: "secret+tok/en", endpoint: "ws://bad host/v3/ws" },
      { WebSocket: RefusingSocket, fetchToken },
    );
    const events: StreamEvent[] = [];
    session.onEvent((event) => events.push(event));
    const failure = (await session.open().catch((error: unknown) => error)) as Error;
    expect(failure.message).toBe(
      "The URL 'ws://bad host/v3/ws?encoding=pcm_s16le&token=…&sample_rate=16000&format_turns=true' is invalid.",
    );
    expect(failures(events)).toEqual([{ message: failure.message, retryable: true }]);
    const logged = JSON.stringify([
      vi.mocked(console.info).mock.calls,
      vi.mocked(console.warn).mock.calls,
    ]);
    expect(logged).not.toContain("secret");
  });

  it("a source that fails to start fails the session, not retryable", async () => {
    source.startResult = () => Promise.reject(new Error("no microphone"));
    const { session, events, opening } = await connect();
    socket().receive({ type: "Begin" });
    await expect(opening).rejects.toThrow("no microphone");
    expect(failures(events)).toEqual([{ message: "no microphone", retryable: false }]);
    expect(session.currentState()).toBe("error");
    expect(console.warn).toHaveBeenCalledWith("[Stream] source.start() failed: no microphone");
  });

  it("a subscriber that throws is logged; the others still hear the event", async () => {
    const { session, events, opening } = await connect();
    session.onEvent(() => {
      throw new Error("boom");
    });
    const later: StreamEvent[] = [];
    session.onEvent((event) => later.push(event));
    socket().receive({ type: "Begin" });
    await opening;
    expect(console.warn).toHaveBeenCalledWith("[Stream] subscriber threw: boom");
    expect(later.map((event) => event.kind)).toEqual(["state", "state"]);
    expect(events.at(-1)).toEqual({ kind: "state", state: "streaming" });
  });
});

describe("failures", () => {
  it.each([
    { code: 1008, retryable: false },
    { code: 1006, retryable: true },
    { code: 1000, retryable: false },
    { code: 3007, retryable: false },
  ])("an unexpected close with $code: retryable $retryable", async ({ code, retryable }) => {
    const { session, events } = await streaming();
    socket().closeFromService(code);
    expect(failures(events)).toEqual([
      { message: `stream closed unexpectedly (code=${code})`, retryable },
    ]);
    expect(session.currentState()).toBe("error");
    expect(source.stops).toBe(1);
  });

  it.each([
    { message: {}, text: "0: streaming error", retryable: true },
    { message: { error_code: 3006, error: "bad json" }, text: "3006: bad json", retryable: false },
    { message: { error_code: 4001, error: "" }, text: "4001: streaming error", retryable: true },
  ])("the service's Error $message fails with $text", async ({ message, text, retryable }) => {
    const { session, events } = await streaming();
    socket().receive({ type: "Error", ...message });
    expect(failures(events)).toEqual([{ message: text, retryable }]);
    expect(session.currentState()).toBe("error");
  });

  it("only the first failure counts; cancel and finalize then do nothing", async () => {
    const { session, events } = await streaming();
    socket().onerror?.({});
    socket().closeFromService(1006);
    expect(failures(events)).toEqual([{ message: "websocket transport error", retryable: true }]);
    expect(source.stops).toBe(1);
    await session.cancel();
    await session.finalize();
    expect(source.stops).toBe(1);
    expect(session.currentState()).toBe("error");
  });

  it("a Begin that comes late does not move a failed session", async () => {
    const { session, opening } = await connect();
    socket().closeFromService(1011);
    await expect(opening).rejects.toThrow("stream closed unexpectedly (code=1011)");
    socket().receive({ type: "Begin" });
    expect(session.currentState()).toBe("error");
  });
});

describe("turns", () => {
  it.each([
    {
      name: "partial, unformatted end, formatted end of one order",
      turns: [turn(0, "hello"), turn(0, "hello there", true), turn(0, "Hello there.", true, true)],
      shown: ["partial:hello", "partial:hello there", "partial:", "segment:Hello there."],
    },
    {
      name: "an unformatted end is committed when the next turn begins",
      turns: [turn(0, "first words", true), turn(1, "second")],
      shown: ["partial:first words", "partial:", "segment:first words", "partial:second"],
    },
    {
      name: "a formatted end for a committed order is ignored",
      turns: [turn(0, "one", true), turn(1, "two", true, true), turn(0, "One.", true, true)],
      shown: ["partial:one", "partial:", "segment:one", "partial:", "segment:two"],
    },
    {
      name: "an empty end of turn drops the held final without a segment",
      turns: [turn(0, "um", true), turn(0, "", true), turn(1, "next", true, true)],
      shown: ["partial:um", "partial:", "segment:next"],
    },
  ])("$name", async ({ turns, shown }) => {
    const { events } = await streaming();
    for (const message of turns) socket().receive(message);
    expect(texts(events)).toEqual(shown);
  });

  it.each([
    { end: "a transport error", commits: false, act: (s: FakeSocket) => s.onerror?.({}) },
    {
      end: "the service's Error",
      commits: true,
      act: (s: FakeSocket) => s.receive({ type: "Error", error_code: 1011, error: "x" }),
    },
    { end: "an unexpected close", commits: true, act: (s: FakeSocket) => s.closeFromService(1006) },
    {
      end: "Termination",
      commits: true,
      act: (s: FakeSocket) => s.receive({ type: "Termination" }),
    },
  ])("$end: held final committed $commits", async ({ act, commits }) => {
    const { events } = await streaming();
    socket().receive(turn(3, "held words", true));
    act(socket());
    expect(texts(events).includes("segment:held words")).toBe(commits);
  });

  it("cancel commits the held final", async () => {
    const { session, events } = await streaming();
    socket().receive(turn(0, "last words", true));
    await session.cancel();
    expect(texts(events).at(-1)).toBe("segment:last words");
    expect(socket().controls()).toEqual(["Terminate"]);
    expect(session.currentState()).toBe("closed");
  });
});

describe("frames", () => {
  it("sends each frame unchanged while streaming", async () => {
    await streaming();
    const frame = new Uint8Array([1, 2, 3]);
    source.receiver?.(frame);
    expect(socket().frames()).toEqual([frame]);
    expect(socket().frames()[0]).toBe(frame);
  });

  it("keeps the last 20 of 25 early frames, sends them in order and logs the drops", async () => {
    const { opening } = await connect();
    expect(source.receiversSet).toBe(1);
    source.push(...Array.from({ length: 25 }, (_, i) => i));
    expect(socket().frames()).toHaveLength(0);
    socket().receive({ type: "Begin" });
    await opening;
    expect(
      socket()
        .frames()
        .map((frame) => frame[0]),
    ).toEqual(Array.from({ length: 20 }, (_, i) => i + 5));
    expect(console.info).toHaveBeenCalledWith("[Stream] flushing 20 pre-ready frames (drops=5)");
  });

  it("while paused sends and queues nothing and shows no text; resume lets both flow", async () => {
    const pause = vi.fn();
    const resume = vi.fn();
    Object.assign(source, { pause, resume });
    const { session, events } = await streaming();
    session.pause();
    expect(pause).toHaveBeenCalledOnce();
    source.push(1, 2);
    socket().receive(turn(0, "unheard"));
    session.resume();
    expect(resume).toHaveBeenCalledOnce();
    expect(socket().frames()).toHaveLength(0);
    expect(texts(events)).toEqual([]);
    source.push(3);
    socket().receive(turn(0, "heard"));
    expect(
      socket()
        .frames()
        .map((frame) => frame[0]),
    ).toEqual([3]);
    expect(texts(events)).toEqual(["partial:heard"]);
  });

  it("a paused session queues nothing before streaming either", async () => {
    const { session, opening } = await connect();
    session.pause();
    source.push(1);
    session.resume();
    source.push(2);
    socket().receive({ type: "Begin" });
    await opening;
    expect(
      socket()
        .frames()
        .map((frame) => frame[0]),
    ).toEqual([2]);
  });
});

describe("finalize", () => {
  it("with no answer: commits the held final, closes and resolves after 15 s", async () => {
    const { session, events } = await streaming();
    socket().receive(turn(0, "tail", true));
    let done = false;
    const finishing = session.finalize().then(() => {
      done = true;
    });
    await vi.advanceTimersByTimeAsync(250);
    expect(socket().controls()).toEqual(["ForceEndpoint", "Terminate"]);
    expect(source.stops).toBe(1);
    expect(session.currentState()).toBe("finalizing");
    await vi.advanceTimersByTimeAsync(14_999);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    await finishing;
    expect(session.currentState()).toBe("closed");
    expect(texts(events).at(-1)).toBe("segment:tail");
    expect(console.warn).toHaveBeenCalledWith(`[Stream] finalize timeout sid=${session.sessionId}`);
  });

  it("a Termination resolves it at once", async () => {
    const { session } = await streaming();
    const finishing = session.finalize();
    await vi.advanceTimersByTimeAsync(250);
    socket().receive({ type: "Termination", session_duration_seconds: 3 });
    await finishing;
    expect(session.currentState()).toBe("closed");
    expect(socket().closeCalls).toBe(1);
  });

  it("the socket's close while finalizing ends the session normally", async () => {
    const { session, events } = await streaming();
    const finishing = session.finalize();
    await vi.advanceTimersByTimeAsync(250);
    socket().closeFromService(1000);
    await finishing;
    expect(session.currentState()).toBe("closed");
    expect(failures(events)).toEqual([]);
  });

  it("rejects when the session fails while finalizing", async () => {
    const { session } = await streaming();
    const finishing = session.finalize();
    await vi.advanceTimersByTimeAsync(250);
    socket().receive({ type: "Error", error_code: 1011, error: "overloaded" });
    await expect(finishing).rejects.toThrow("1011: overloaded");
  });

  it("in connecting fails and changes nothing; in closed resolves", async () => {
    const { session } = await connect();
    await expect(session.finalize()).rejects.toThrow(
      "[Stream] finalize() in wrong state: connecting",
    );
    expect(session.currentState()).toBe("connecting");
    await session.cancel();
    await expect(session.finalize()).resolves.toBeUndefined();
  });
});

describe("cancel", () => {
  it("while the token is pending: no socket, no running source, open does not stream", async () => {
    let giveToken: (token: string) => void = () => undefined;
    fetchToken.mockReturnValue(new Promise((resolve) => (giveToken = resolve)));
    const { session } = makeSession();
    const opening = session.open();
    await flush();
    await session.cancel();
    giveToken("late-token");
    await expect(opening).rejects.toThrow("stream closed before ready");
    expect(session.currentState()).toBe("closed");
    expect(FakeSocket.made).toHaveLength(0);
    expect(source.running).toBe(false);
  });

  it("while the source is starting: the source is stopped again once it has started", async () => {
    let started: () => void = () => undefined;
    source.startResult = () => new Promise((resolve) => (started = resolve));
    const { session, opening } = await connect();
    socket().receive({ type: "Begin" });
    await flush();
    await session.cancel();
    started();
    await expect(opening).rejects.toThrow();
    expect(session.currentState()).toBe("closed");
    expect(source.running).toBe(false);
  });
});
