// Streaming sessions against the stand-in's streaming service, over a real WebSocket, with the token
// from its "assemblyai-token" function.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { WebSocket as NodeWebSocket } from "ws";
import type { Standin } from "../../../tools/service-standin";
import { PASSWORD, startPageStandin, stopPageStandin } from "../../platform/service/page-standin";
import type { StreamAudioSource, StreamEvent, StreamSocketConstructor } from "./index";

type Streaming = typeof import("./index");

let standin: Standin;
let streaming: Streaming;

class PushedSource implements StreamAudioSource {
  readonly format = "pcm16-16k";
  readonly source = "test";
  private receiver: ((frame: Uint8Array) => void) | null = null;
  running = false;

  onFrame(receiver: (frame: Uint8Array) => void): void {
    this.receiver = receiver;
  }
  async start(): Promise<void> {
    this.running = true;
  }
  async stop(): Promise<void> {
    this.running = false;
  }
  push(frame: Uint8Array): void {
    this.receiver?.(frame);
  }
}

function makeSession(source: StreamAudioSource) {
  const factory = streaming.createStreamingSessionFactory({
    WebSocket: NodeWebSocket as unknown as StreamSocketConstructor,
  });
  const session = factory.create({
    source,
    endpoint: `${standin.url.replace(/^http/, "ws")}/v3/ws/`,
  });
  const events: StreamEvent[] = [];
  session.onEvent((event) => events.push(event));
  return { session, events };
}

/** 100 ms of 16-bit samples, every one `value`. */
const frame = (value: number) => new Uint8Array(new Int16Array(1600).fill(value).buffer);

async function until(condition: () => boolean): Promise<void> {
  for (let i = 0; i < 200 && !condition(); i += 1) {
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
  expect(condition()).toBe(true);
}

beforeAll(async () => {
  standin = await startPageStandin();
  streaming = await import("./index");
});
afterAll(() => stopPageStandin(standin));

beforeEach(async () => {
  standin.control.reset();
  vi.spyOn(console, "info").mockImplementation(() => undefined);
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
  standin.control.addUser({ email: "ada@example.com", password: PASSWORD });
  const { serviceClient } = await import("../../platform/service");
  const { error } = await serviceClient.auth.signInWithPassword({
    email: "ada@example.com",
    password: PASSWORD,
  });
  expect(error).toBeNull();
});

describe("a streaming session against the stand-in", () => {
  it("runs from the token to Termination, its frames arriving in order", async () => {
    standin.control.scriptStream([
      { send: "Begin" },
      { waitForFrames: 3 },
      { send: { type: "Turn", turn_order: 0, transcript: "hello", end_of_turn: false } },
      {
        send: {
          type: "Turn",
          turn_order: 0,
          transcript: "Hello.",
          end_of_turn: true,
          turn_is_formatted: true,
        },
      },
      { waitFor: "Terminate" },
      { send: "Termination" },
      { close: 1000 },
    ]);
    const source = new PushedSource();
    const { session, events } = makeSession(source);
    await session.open();
    expect(session.currentState()).toBe("streaming");
    expect(source.running).toBe(true);
    for (const value of [1, 2, 3]) source.push(frame(value));
    await until(() => events.some((event) => event.kind === "segment"));
    await session.finalize();

    expect(session.currentState()).toBe("closed");
    expect(source.running).toBe(false);
    expect(events.filter((e) => e.kind !== "state")).toEqual([
      { kind: "partial", text: "hello" },
      { kind: "partial", text: "" },
      { kind: "segment", text: "Hello." },
    ]);
    const [connection] = standin.control.streamConnections();
    expect(connection.authorized).toBe(true);
    expect(connection.query).toMatchObject({
      encoding: "pcm_s16le",
      sample_rate: "16000",
      format_turns: "true",
      token: standin.control.streamingToken(),
    });
    expect(connection.frames.map((f) => [f.bytes.length, f.bytes.readInt16LE(0)])).toEqual([
      [3200, 1],
      [3200, 2],
      [3200, 3],
    ]);
    expect(connection.controls.map((control) => control.message)).toEqual([
      { type: "ForceEndpoint" },
      { type: "Terminate" },
    ]);
    const tokenCalls = standin.control
      .requests()
      .filter((request) => request.path === "/functions/v1/assemblyai-token");
    expect(tokenCalls).toHaveLength(1);
  });

  it("a token the service refuses ends the session at once, not retryable", async () => {
    standin.control.scriptFunction("assemblyai-token", { body: { token: "forged" } });
    const { session, events } = makeSession(new PushedSource());
    await expect(session.open()).rejects.toThrow("stream closed unexpectedly (code=1008)");
    expect(events.filter((event) => event.kind === "error")).toMatchObject([{ retryable: false }]);
    expect(session.currentState()).toBe("error");
  });

  it("a dropped connection is a retryable failure", async () => {
    standin.control.scriptStream([{ send: "Begin" }, { waitForFrames: 1 }, { close: 1006 }]);
    const source = new PushedSource();
    const { session, events } = makeSession(source);
    await session.open();
    source.push(frame(9));
    await until(() => session.currentState() === "error");
    expect(events.filter((event) => event.kind === "error")).toMatchObject([
      { error: { message: "stream closed unexpectedly (code=1006)" }, retryable: true },
    ]);
    expect(source.running).toBe(false);
  });
});

describe("fetchStreamingToken", () => {
  it("answers the function's token", async () => {
    await expect(streaming.fetchStreamingToken()).resolves.toBe(standin.control.streamingToken());
  });

  it("fails on an answer without a token", async () => {
    standin.control.scriptFunction("assemblyai-token", { body: { token: "" } });
    await expect(streaming.fetchStreamingToken()).rejects.toThrow(
      "assemblyai-token returned no token",
    );
  });

  it("throws the call's error unchanged", async () => {
    standin.control.scriptFunction("assemblyai-token", { status: 500, body: { error: "down" } });
    const failure = await streaming.fetchStreamingToken().catch((error: unknown) => error);
    expect(failure).toMatchObject({ name: "FunctionsHttpError" });
    expect((failure as { context: Response }).context.status).toBe(500);
  });
});
