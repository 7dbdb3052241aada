import { FunctionsFetchError, FunctionsHttpError } from "@supabase/supabase-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { invokeMemory, memoryApi } from "./memory-api";

const invoke = vi.hoisted(() => vi.fn());
vi.mock("../../platform/service", () => ({ serviceClient: { functions: { invoke } } }));

const refused = (status: number, body: string) =>
  new FunctionsHttpError(new Response(body, { status }));

let log: ReturnType<typeof vi.spyOn>;
beforeEach(() => {
  log = vi.spyOn(console, "log").mockImplementation(() => undefined);
});

afterEach(() => {
  vi.useRealTimers();
});

describe("invokeMemory", () => {
  it("sends the body to the memory function and answers its answer", async () => {
    invoke.mockResolvedValue({ data: { boxes: [] }, error: null });
    await expect(invokeMemory({ action: "boards" })).resolves.toEqual({ boxes: [] });
    expect(invoke).toHaveBeenCalledWith("memory", { body: { action: "boards" } });
  });

  it.each([
    ["an answer with an error and nothing else", { data: { error: "gone" }, error: null }, "gone"],
    [
      "an answer with an error and a null text",
      { data: { error: "gone", text: null }, error: null },
      "gone",
    ],
    [
      "a refused call whose body names the error",
      { data: null, error: refused(500, '{"error":"boom"}') },
      "boom",
    ],
    [
      "a refused call whose body holds a blank text",
      { data: null, error: refused(502, '{"text":"  ","error":"overloaded"}') },
      "overloaded",
    ],
    [
      "a refused call whose body is not JSON",
      { data: null, error: refused(500, "<html>") },
      "Edge Function returned a non-2xx status code",
    ],
    [
      "a refused call whose body is JSON without an error",
      { data: null, error: refused(500, "{}") },
      "Edge Function returned a non-2xx status code",
    ],
    [
      "a call that never reached the service",
      { data: null, error: new FunctionsFetchError(new TypeError("offline")) },
      "Failed to send a request to the Edge Function",
    ],
    [
      "a failure without a message",
      { data: null, error: { message: "" } },
      "memory request failed",
    ],
  ])("throws for %s", async (_, result, message) => {
    invoke.mockResolvedValue(result);
    await expect(invokeMemory({ action: "graph" })).rejects.toThrow(new Error(message));
  });

  it.each([
    ["an error beside a text", { text: "partial", error: "late" }],
    ["an error beside memories", { memories: [], error: "late" }],
    ["a false error", { nodes: [], error: false }],
  ])("answers %s", async (_, data) => {
    invoke.mockResolvedValue({ data, error: null });
    await expect(invokeMemory({ action: "draft" })).resolves.toEqual(data);
  });

  it("answers the body of a refused call that holds a non-blank text", async () => {
    invoke.mockResolvedValue({ data: null, error: refused(503, '{"text":"Try later","x":1}') });
    await expect(invokeMemory({ action: "draft" })).resolves.toEqual({ text: "Try later", x: 1 });
  });

  it("logs the time of draft and query calls only, succeeded or not", async () => {
    invoke.mockResolvedValue({ data: {}, error: null });
    await invokeMemory({ action: "query" });
    await invokeMemory({ action: "boards" });
    invoke.mockResolvedValue({ data: { error: "no" }, error: null });
    await expect(invokeMemory({ action: "draft" })).rejects.toThrow("no");
    expect(log.mock.calls.map(([line]) => String(line).replace(/\d+ms$/, "Nms"))).toEqual([
      "[Brimwatch] memory.query Nms",
      "[Brimwatch] memory.draft Nms",
    ]);
  });
});

describe("memoryApi bodies", () => {
  const sent = () => invoke.mock.calls.at(-1)?.[1].body;

  it.each([
    [
      "a forget of a memory",
      () => memoryApi.feedback("forget", "m1"),
      { action: "feedback", feedbackType: "forget", targetType: "memory_item", memoryId: "m1" },
    ],
    [
      "a correction, an empty one too",
      () => memoryApi.feedback("correct", "m1", null, ""),
      {
        action: "feedback",
        feedbackType: "correct",
        targetType: "memory_item",
        memoryId: "m1",
        correction: { searchable_text: "", is_redacted: true },
      },
    ],
    [
      "feedback on an entity",
      () => memoryApi.feedback("confirm", undefined, "e1"),
      { action: "feedback", feedbackType: "confirm", targetType: "entity", entityId: "e1" },
    ],
    [
      "feedback on a feed card",
      () => memoryApi.feedback("dismiss"),
      { action: "feedback", feedbackType: "dismiss", targetType: "feed_card" },
    ],
    [
      "a query without a context",
      () => memoryApi.query("atlas"),
      { action: "query", query: "atlas", limit: 20 },
    ],
    [
      "a query with a given time and zone",
      () => memoryApi.query("atlas", 12, { now: new Date(Date.UTC(2025, 0, 2)), timezone: "UTC" }),
      {
        action: "query",
        query: "atlas",
        limit: 12,
        context: { now: "2025-01-02T00:00:00.000Z", timezone: "UTC" },
      },
    ],
    [
      "a route with null and absent fields",
      () => memoryApi.route({ hint: "reply", app: null, hasFocusedField: false }),
      { action: "route", hint: "reply", hasFocusedField: false },
    ],
    [
      "a draft with the default kind and an empty history",
      () => memoryApi.draft({ app: "Mail", url: null, history: [] }),
      { action: "draft", kind: "reply", app: "Mail" },
    ],
    [
      "a draft with a history",
      () => memoryApi.draft({ kind: "compose", history: [{ role: "user" }] }),
      { action: "draft", kind: "compose", history: [{ role: "user" }] },
    ],
    [
      "an entity rename",
      () => memoryApi.updateEntity("e1", "Maya"),
      { action: "entity_update", entityId: "e1", displayName: "Maya" },
    ],
  ])("%s", async (_, call, body) => {
    invoke.mockResolvedValue({ data: {}, error: null });
    await call();
    expect(sent()).toEqual(body);
    expect(JSON.parse(JSON.stringify(sent()))).toEqual(body);
  });

  it("fills an empty query context with the current time and the web view's zone", async () => {
    vi.useFakeTimers({ now: Date.UTC(2025, 5, 1, 12), toFake: ["Date"] });
    invoke.mockResolvedValue({ data: {}, error: null });
    await memoryApi.query("atlas", 12, {});
    expect(sent().context).toEqual({
      now: "2025-06-01T12:00:00.000Z",
      timezone: Intl.DateTimeFormat().resolvedOptions().timeZone,
    });
  });

  it("feedback resolves with nothing and fails as the call fails", async () => {
    invoke.mockResolvedValue({ data: { ok: true }, error: null });
    await expect(memoryApi.feedback("forget", "m1")).resolves.toBeUndefined();
    invoke.mockResolvedValue({ data: null, error: refused(404, '{"error":"Memory not found"}') });
    await expect(memoryApi.feedback("forget", "m1")).rejects.toThrow("Memory not found");
  });
});
