// The streaming endpoint and its token function, through a real WebSocket client.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { WebSocket } from "ws";
import { startStandin, type Standin } from "./server";

let standin: Standin;
let wsBase: string;

beforeAll(async () => {
  standin = await startStandin();
  wsBase = `${standin.url.replace(/^http/, "ws")}/v3/ws`;
});
afterAll(() => standin.close());
beforeEach(() => standin.control.reset());

const QUERY = "encoding=pcm_s16le&sample_rate=16000&format_turns=true";

/** A client that collects the service's text messages and the close. */
function connect(query: string) {
  const socket = new WebSocket(`${wsBase}?${query}`);
  const messages: Array<Record<string, unknown>> = [];
  socket.on("message", (data, isBinary) => {
    if (!isBinary) messages.push(JSON.parse(String(data)) as Record<string, unknown>);
  });
  const closed = new Promise<{ code: number; reason: string }>((resolve) =>
    socket.on("close", (code, reason) => resolve({ code, reason: String(reason) })),
  );
  const opened = new Promise<void>((resolve, reject) => {
    socket.once("open", () => resolve());
    socket.once("error", reject);
  });
  const nextMessage = async (): Promise<Record<string, unknown>> => {
    const count = messages.length;
    await new Promise<void>((resolve) => {
      const check = () => (messages.length > count ? resolve() : setTimeout(check, 5));
      check();
    });
    return messages[count];
  };
  return { socket, messages, closed, opened, nextMessage };
}

const withToken = (token = standin.control.streamingToken()) =>
  `${QUERY}&token=${encodeURIComponent(token)}`;

async function signedInToken(): Promise<string> {
  standin.control.addUser({ email: "ada@example.com", password: "secret-pass" });
  const signIn = await fetch(`${standin.url}/auth/v1/token?grant_type=password`, {
    method: "POST",
    headers: { "apikey": standin.anonKey, "Content-Type": "application/json" },
    body: JSON.stringify({ email: "ada@example.com", password: "secret-pass" }),
  });
  return ((await signIn.json()) as { access_token: string }).access_token;
}

function callTokenFunction(bearer: string) {
  return fetch(`${standin.url}/functions/v1/assemblyai-token`, {
    method: "POST",
    headers: { apikey: standin.anonKey, Authorization: `Bearer ${bearer}` },
  });
}

describe("assemblyai-token", () => {
  it("hands a signed-in caller the instance's token, the same on every call", async () => {
    const access = await signedInToken();
    const first = await callTokenFunction(access);
    expect(first.status).toBe(200);
    const { token } = (await first.json()) as { token: string };
    expect(token).toBe(standin.control.streamingToken());
    expect(token.length).toBeGreaterThan(20);
    expect(await (await callTokenFunction(access)).json()).toEqual({ token });
  });

  it("refuses an anonymous caller", async () => {
    expect((await callTokenFunction(standin.anonKey)).status).toBe(401);
  });

  it("answers a test's script instead", async () => {
    const access = await signedInToken();
    standin.control.scriptFunction("assemblyai-token", { body: {}, times: 1 });
    expect(await (await callTokenFunction(access)).json()).toEqual({});
  });
});

describe("the streaming endpoint", () => {
  it("by default: Begin, then Termination and a normal close after Terminate", async () => {
    const client = connect(withToken());
    const begin = await client.nextMessage();
    expect(begin).toMatchObject({ type: "Begin", id: expect.any(String) });
    client.socket.send(Buffer.alloc(3200, 1));
    client.socket.send(Buffer.alloc(3200, 2));
    client.socket.send(JSON.stringify({ type: "ForceEndpoint" }));
    client.socket.send(JSON.stringify({ type: "Terminate" }));
    const termination = await client.nextMessage();
    expect(termination).toMatchObject({ type: "Termination", audio_duration_seconds: 0.2 });
    expect(await client.closed).toEqual({ code: 1000, reason: "" });

    const [connection] = standin.control.streamConnections();
    expect(connection.authorized).toBe(true);
    expect(connection.query).toMatchObject({ encoding: "pcm_s16le", sample_rate: "16000" });
    expect(connection.frames.map((frame) => frame.bytes[0])).toEqual([1, 2]);
    expect(connection.controls.map((control) => control.message)).toEqual([
      { type: "ForceEndpoint" },
      { type: "Terminate" },
    ]);
    expect(connection.closed).toEqual({ code: 1000, by: "service" });
  });

  it.each([
    { name: "a wrong token", query: withToken.bind(null, "forged"), code: 1008 },
    { name: "no token", query: () => QUERY, code: 1008 },
    { name: "another encoding", query: () => withToken().replace("pcm_s16le", "opus"), code: 3006 },
    {
      name: "another sample rate",
      query: () => withToken().replace("16000", "8000"),
      code: 3006,
    },
    {
      name: "language codes that are no JSON list",
      query: () => `${withToken()}&language_codes=en`,
      code: 3006,
    },
  ])("closes a connection with $name with $code", async ({ query, code }) => {
    const client = connect(query());
    expect((await client.closed).code).toBe(code);
    expect(client.messages).toEqual([]);
  });

  it("plays a script: waits for frames, sends turns, an Error and closes with its code", async () => {
    standin.control.scriptStream([
      { send: { type: "Begin", id: "s1" } },
      { waitForFrames: 3 },
      { send: { type: "Turn", turn_order: 0, transcript: "hi", end_of_turn: false } },
      { send: { type: "Error", error_code: 3005, error: "too fast" } },
      { close: 3005, reason: "too fast" },
    ]);
    const client = connect(withToken());
    expect(await client.nextMessage()).toEqual({ type: "Begin", id: "s1" });
    client.socket.send(Buffer.from([1]));
    client.socket.send(Buffer.from([2]));
    expect(client.messages).toHaveLength(1);
    client.socket.send(Buffer.from([3]));
    expect(await client.closed).toEqual({ code: 3005, reason: "too fast" });
    expect(client.messages.map((message) => message.type)).toEqual(["Begin", "Turn", "Error"]);

    // The next connection plays the default again.
    const next = connect(withToken());
    expect(await next.nextMessage()).toMatchObject({ type: "Begin" });
    next.socket.close();
  });

  it("a script that ends without closing holds the socket until the client closes", async () => {
    standin.control.scriptStream([]);
    const client = connect(withToken());
    await client.opened;
    client.socket.send(JSON.stringify({ type: "Terminate" }));
    client.socket.send("not json");
    await new Promise((resolve) => setTimeout(resolve, 100));
    expect(client.socket.readyState).toBe(WebSocket.OPEN);
    client.socket.close(4000);
    await client.closed;
    await new Promise((resolve) => setTimeout(resolve, 20));
    const [connection] = standin.control.streamConnections();
    expect(connection.controls.map((control) => control.message)).toEqual([
      { type: "Terminate" },
      "not json",
    ]);
    expect(connection.closed).toEqual({ code: 4000, by: "client" });
  });

  it("a close with 1006 drops the connection without a closing handshake", async () => {
    standin.control.scriptStream([{ close: 1006 }]);
    expect((await connect(withToken()).closed).code).toBe(1006);
  });

  it("shows connections over HTTP with the frames as base64, and takes scripts there", async () => {
    const script = await fetch(`${standin.url}/__control/stream-scripts`, {
      method: "POST",
      body: JSON.stringify([{ send: "Begin" }, { waitForFrames: 1 }, { close: 1000 }]),
    });
    expect(script.status).toBe(204);
    const client = connect(withToken());
    await client.nextMessage();
    client.socket.send(Buffer.from([7, 8, 9]));
    await client.closed;
    const listed = (await (
      await fetch(`${standin.url}/__control/stream-connections`)
    ).json()) as Array<{ frames: Array<{ size: number; b64: string; atMs: number }> }>;
    expect(listed[0].frames).toEqual([{ size: 3, b64: "BwgJ", atMs: expect.any(Number) }]);
  });

  it("refuses upgrades on other paths", async () => {
    const socket = new WebSocket(`${standin.url.replace(/^http/, "ws")}/v2/ws`);
    await expect(
      new Promise((resolve, reject) => {
        socket.once("open", resolve);
        socket.once("error", reject);
      }),
    ).rejects.toThrow();
  });
});
