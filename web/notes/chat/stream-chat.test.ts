// The chat stream client against a fake fetch: the request it sends, how it cuts a body that
// arrives in arbitrary chunks into event blocks, the parse table and the failure table.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  chatRequestBody,
  parseChatStreamEvent,
  streamChat,
  type ChatStreamHandlers,
  type ChatStreamRequest,
} from "./stream-chat";

const session = vi.hoisted(() => ({ token: "token-1" as string | null }));
vi.mock("../../platform/service/client", () => ({
  serviceClient: {
    auth: {
      getSession: async () => ({
        data: { session: session.token ? { access_token: session.token } : null },
      }),
    },
  },
}));

const encoder = new TextEncoder();

/** A handler log: each call as [name, argument]. */
function recorder() {
  const calls: Array<[string, unknown]> = [];
  const handlers: Required<ChatStreamHandlers> = {
    onMeta: (meta) => calls.push(["meta", meta]),
    onDelta: (text) => calls.push(["delta", text]),
    onDone: (data) => calls.push(["done", data]),
    onError: (error) => calls.push(["error", error.message]),
  };
  return { calls, handlers };
}

/** A response whose body delivers the chunks one by one. */
function streamed(chunks: Array<string | Uint8Array>, init: ResponseInit = {}): Response {
  const body = new ReadableStream<Uint8Array>({
    start(controller) {
      for (const chunk of chunks) {
        controller.enqueue(typeof chunk === "string" ? encoder.encode(chunk) : chunk);
      }
      controller.close();
    },
  });
  return new Response(body, { status: 200, ...init });
}

const fetchMock = vi.fn<typeof fetch>();
beforeEach(() => {
  session.token = "token-1";
  fetchMock.mockReset();
  vi.stubGlobal("fetch", fetchMock);
});
afterEach(() => vi.unstubAllGlobals());

const META = 'event: meta\ndata: {"chatId":"c1","messageId":"m1"}';
const delta = (text: string) => `event: delta\ndata: ${JSON.stringify({ text })}`;

async function run(chunks: Array<string | Uint8Array>, request: Partial<ChatStreamRequest> = {}) {
  fetchMock.mockResolvedValueOnce(streamed(chunks));
  const { calls, handlers } = recorder();
  const outcome = await streamChat({ message: "Hi", ...request }, handlers);
  return { calls, outcome };
}

describe("the request", () => {
  it("posts to the chat function with the three headers", async () => {
    await run([`${META}\n\n`]);
    const [url, init] = fetchMock.mock.calls[0];
    expect(String(url)).toMatch(/\/functions\/v1\/chat$/);
    expect(init?.method).toBe("POST");
    expect(init?.headers).toEqual({
      "Content-Type": "application/json",
      "Authorization": "Bearer token-1",
      "Accept": "text/event-stream",
    });
  });

  it.each<[string, ChatStreamRequest, string[]]>([
    ["message only", { message: "Hi" }, ["message", "timezone"]],
    [
      "everything, label over notes",
      { chatId: "c", message: "Hi", labelId: "l", noteIds: ["n"], modelId: "auto" },
      ["chatId", "message", "timezone", "labelId", "modelId"],
    ],
    ["notes", { message: "Hi", noteIds: ["a", "b"] }, ["message", "timezone", "noteIds"]],
    ["empty notes and model", { message: "Hi", noteIds: [], modelId: "" }, ["message", "timezone"]],
  ])("body keys in order: %s", (_case, request, keys) => {
    expect(Object.keys(chatRequestBody(request))).toEqual(keys);
  });

  it("sends the platform's time zone", () => {
    const zone = Intl.DateTimeFormat().resolvedOptions().timeZone || "UTC";
    expect(chatRequestBody({ message: "x" }).timezone).toBe(zone);
  });

  it("without a session reports 'Not authenticated' and sends nothing", async () => {
    session.token = null;
    const { calls, outcome } = await run([]);
    expect(calls).toEqual([["error", "Not authenticated"]]);
    expect(outcome).toBe("error");
    expect(fetchMock).not.toHaveBeenCalled();
  });
});

describe("cutting the body into blocks", () => {
  const bytes = encoder.encode(`${META}\n\n${delta("né")}\n\n`);
  const splitInsideE = bytes.indexOf(0xc3) + 1;

  it.each<[string, Array<string | Uint8Array>]>([
    ["two events in one chunk", [`${META}\n\n${delta("né")}\n\n`]],
    [
      "one event over three chunks",
      [`${META}\n\n`, "event: del", 'ta\ndata: {"text"', ':"né"}\n\n'],
    ],
    ["a UTF-8 character split", [bytes.slice(0, splitInsideE), bytes.slice(splitInsideE)]],
    ["\\r\\n separators", [`${META}\r\n\r\n${delta("né")}\r\n\r\n`]],
    ["mixed separators", [`${META}\r\n\n${delta("né")}\n\r\n`]],
    ["a separator split between chunks", [`${META}\r\n`, `\r\n${delta("né")}\r`, "\n\r\n"]],
    ["a last block without separator", [`${META}\n\n${delta("né")}`]],
  ])("%s", async (_case, chunks) => {
    const { calls } = await run(chunks);
    expect(calls).toEqual([
      ["meta", { chatId: "c1", messageId: "m1" }],
      ["delta", "né"],
    ]);
  });

  it("hands each block over as soon as its separator arrives", async () => {
    let push!: (text: string) => void;
    const body = new ReadableStream<Uint8Array>({
      start(controller) {
        push = (text) => controller.enqueue(encoder.encode(text));
      },
    });
    fetchMock.mockResolvedValueOnce(new Response(body));
    const { calls, handlers } = recorder();
    void streamChat({ message: "Hi" }, handlers);
    await vi.waitFor(() => expect(push).toBeTypeOf("function"));
    push(`${META}\n\n${delta("a")}`);
    await vi.waitFor(() => expect(calls).toHaveLength(1));
    push("\n\n");
    await vi.waitFor(() => expect(calls).toHaveLength(2));
  });

  it("ends the turn at its first done: later events change nothing", async () => {
    const { calls, outcome } = await run([
      `${META}\n\nevent: done\ndata: {}\n\n${delta("late")}\n\nevent: error\ndata: {"message":"x"}\n\n`,
    ]);
    expect(calls.map(([name]) => name)).toEqual(["meta", "done"]);
    expect(outcome).toBe("done");
  });

  it("answers 'ended' for a body without done or error, reporting nothing", async () => {
    const { calls, outcome } = await run([`${META}\n\n${delta("part")}\n\n`]);
    expect(calls.map(([name]) => name)).toEqual(["meta", "delta"]);
    expect(outcome).toBe("ended");
  });
});

describe("parsing one block", () => {
  it.each<[string, string, Array<[string, unknown]>]>([
    ["data without a blank", 'event: delta\ndata:{"text":"a"}', [["delta", "a"]]],
    ["two data lines joined", 'event: delta\ndata: {"text":\ndata: "ab"}', [["delta", "ab"]]],
    [
      "a name with blanks around it",
      'event:  meta \ndata: {"chatId":"c"}',
      [["meta", { chatId: "c" }]],
    ],
    ["a number as delta text", 'event: delta\ndata: {"text":5}', []],
    ["a delta without text", "event: delta\ndata: {}", []],
    ["an empty error message", 'event: error\ndata: {"message":""}', [["error", "stream error"]]],
    ["an error without message", "event: error\ndata: 1", [["error", "stream error"]]],
    ["an error's message", 'event: error\ndata: {"message":"busy"}', [["error", "busy"]]],
    ["done with any value", "event: done\ndata: null", [["done", null]]],
    ["an unknown event", 'event: ping\ndata: {"text":"a"}', []],
    ["no event name", 'data: {"text":"a"}', []],
    ["no data line", "event: delta", []],
    ["broken JSON", "event: delta\ndata: {text", []],
    ["other lines ignored", 'id: 4\nevent: delta\n: note\ndata: {"text":"a"}', [["delta", "a"]]],
  ])("%s", (_case, block, expected) => {
    const { calls, handlers } = recorder();
    parseChatStreamEvent(block, handlers);
    expect(calls).toEqual(expected);
  });

  it("a broken block in the stream is skipped and the next one handled", async () => {
    const { calls } = await run([`event: delta\ndata: {x\n\n${delta("ok")}\n\n`]);
    expect(calls).toEqual([["delta", "ok"]]);
  });
});

describe("failures", () => {
  it.each<[string, () => Promise<Response>, string]>([
    ["a failed send", () => Promise.reject(new TypeError("Failed to fetch")), "Failed to fetch"],
    [
      "a refusal with a body",
      async () => new Response("over quota", { status: 429, statusText: "Too Many Requests" }),
      "Chat request failed (429): over quota",
    ],
    [
      "a refusal with an empty body",
      async () => new Response("", { status: 500, statusText: "Internal Server Error" }),
      "Chat request failed (500): Internal Server Error",
    ],
    [
      "no body",
      async () => new Response(null, { status: 200 }),
      "Server did not return a streaming body",
    ],
    [
      "a read that fails",
      async () =>
        new Response(
          new ReadableStream({
            pull(controller) {
              controller.error(new Error("connection reset"));
            },
          }),
        ),
      "connection reset",
    ],
    ["a thrown non-error", () => Promise.reject("offline"), "offline"],
  ])("%s", async (_case, answer, message) => {
    fetchMock.mockImplementationOnce(answer);
    const { calls, handlers } = recorder();
    expect(await streamChat({ message: "Hi" }, handlers)).toBe("error");
    expect(calls).toEqual([["error", message]]);
  });

  it("an abort while the reply streams calls nothing more", async () => {
    const controller = new AbortController();
    const body = new ReadableStream<Uint8Array>({
      start(stream) {
        stream.enqueue(encoder.encode(`${META}\n\n`));
        controller.signal.addEventListener("abort", () =>
          stream.error(new DOMException("Aborted", "AbortError")),
        );
      },
    });
    fetchMock.mockResolvedValueOnce(new Response(body));
    const { calls, handlers } = recorder();
    const done = streamChat({ message: "Hi", signal: controller.signal }, handlers);
    await vi.waitFor(() => expect(calls).toHaveLength(1));
    controller.abort();
    expect(await done).toBe("aborted");
    expect(calls.map(([name]) => name)).toEqual(["meta"]);
  });
});
