import { beforeEach, describe, expect, it, vi } from "vitest";
import { memoryApi, type RouteAnswer } from "../../notes/memory/memory-api";
import {
  chooseTask,
  classifyRequest,
  heuristicRoute,
  isRecallRequest,
  isTerminalApp,
  routeIntent,
  type FieldInformation,
} from "./request-routing";

vi.mock("../../notes/memory/memory-api", async (importOriginal) => {
  const actual = await importOriginal<typeof import("../../notes/memory/memory-api")>();
  return { ...actual, memoryApi: { ...actual.memoryApi, route: vi.fn() } };
});

const route = vi.mocked(memoryApi.route);

describe("classifyRequest", () => {
  it.each([
    // text, field in play, class
    ["what time is it", true, "answer"],
    ["please what is this", true, "answer"],
    ["hey, who wrote this", true, "answer"],
    ["hi!! why is it late", true, "answer"],
    ["hey", true, "answer"],
    ["hello!!", true, "answer"],
    ["yo", true, "answer"],
    ["so what is this", true, "write"],
    ["so tell me, who are you", true, "answer"],
    ["how do I export", true, "answer"],
    ["how come", true, "write"],
    ["how come?", true, "answer"],
    ["is it done?", true, "answer"],
    ["is it done", true, "write"],
    ["explain why this fails", true, "answer"],
    ["fix the grammar", true, "write"],
    ["fix the grammar", false, "answer"],
    ["reply to him", false, "write"],
    ["answer briefly", false, "write"],
    ["Draft a reply for Ada", false, "write"],
    ["respond how I would", false, "write"],
    ["", false, "answer"],
    ["   ", true, "write"],
  ] as const)("%j with a field %s is %s", (text, field, kind) => {
    expect(classifyRequest(text, field)).toBe(kind);
  });
});

describe("isRecallRequest and isTerminalApp", () => {
  it.each([
    ["what did Ada say about the budget", true],
    ["the notes from yesterday", true],
    ["do you remember the venue", true],
    ["we talked with Grace", true],
    ["fix the grammar", false],
    ["", false],
  ])("%j recalls: %s", (text, recall) => {
    expect(isRecallRequest(text)).toBe(recall);
  });

  it.each([
    ["iTerm2", true],
    ["Ghostty", true],
    ["Slack", false],
    [null, false],
  ])("%s is a terminal: %s", (app, terminal) => {
    expect(isTerminalApp(app)).toBe(terminal);
  });
});

describe("heuristicRoute", () => {
  const fallback = { confidence: 0.5, appName: null, source: "fallback" };
  it.each([
    [
      "a question about the past",
      { hint: " what did we decide yesterday? " },
      { intent: "ask", subintent: "recall", memoryQuery: "what did we decide yesterday?" },
    ],
    [
      "a question about the screen",
      { hint: "what is this", hasFocusedField: false },
      { intent: "ask", subintent: "screen", memoryQuery: null },
    ],
    [
      "a request with a focused field",
      { hint: "shorter please", hasFocusedField: true },
      { intent: "write", subintent: null, memoryQuery: null },
    ],
    [
      "an empty request with field text",
      { hint: " ", fieldText: "Dear Ada" },
      { intent: "write", subintent: null, memoryQuery: null },
    ],
    [
      "an empty request with a blank field text and no focus",
      { hint: null, fieldText: "  " },
      { intent: "ask", subintent: "screen", memoryQuery: null },
    ],
  ])("%s", (_, request, decision) => {
    expect(heuristicRoute(request)).toEqual({ ...fallback, ...decision });
  });
});

describe("routeIntent", () => {
  const request = { hint: "answer her", app: "Slack", hasFocusedField: true };

  beforeEach(() => {
    vi.spyOn(console, "log").mockImplementation(() => undefined);
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
  });

  it.each([
    [
      "a write at the floor stays",
      { intent: "write", confidence: 0.6, source: "llm-v2" },
      { intent: "write", confidence: 0.6, subintent: null, source: "llm-v2" },
    ],
    [
      "a write below the floor is answered on the screen",
      { intent: "write", confidence: 0.59, memoryQuery: "x", appName: "Mail" },
      { intent: "ask", confidence: 0.59, subintent: "screen", memoryQuery: null, appName: "Mail" },
    ],
    [
      "a write without a confidence counts 0.5",
      { intent: "write" },
      { intent: "ask", confidence: 0.5, subintent: "screen", source: "llm" },
    ],
    [
      "an open keeps any confidence",
      { intent: "open", confidence: 0.1, appName: "Notes" },
      { intent: "open", confidence: 0.1, appName: "Notes" },
    ],
    [
      "an ask keeps its recall",
      { intent: "ask", confidence: 0.9, subintent: "recall", memoryQuery: "venue" },
      { intent: "ask", subintent: "recall", memoryQuery: "venue" },
    ],
    ["no intent stays none", { confidence: 0.9 }, { intent: null, source: "llm" }],
  ] as Array<[string, RouteAnswer, object]>)("%s", async (_, answer, decision) => {
    route.mockResolvedValue(answer);
    await expect(routeIntent(request)).resolves.toMatchObject(decision);
    expect(route).toHaveBeenCalledWith(request);
  });

  it.each([
    [
      "a question about the past becomes a recall",
      { hint: "what did Grace say yesterday", hasFocusedField: false },
      { intent: "ask", subintent: "recall", memoryQuery: "what did Grace say yesterday" },
    ],
    [
      "a request to write is answered in the bar",
      { hint: "write a reply to her", hasFocusedField: true },
      { intent: "ask", subintent: "screen", memoryQuery: null, source: "fallback" },
    ],
  ])("when the router fails, %s", async (_, failing, decision) => {
    route.mockRejectedValue(new Error("memory request failed"));
    await expect(routeIntent(failing)).resolves.toMatchObject(decision);
    expect(console.warn).toHaveBeenCalledWith(
      "[Brimwatch] router failed; using heuristic fallback",
      "memory request failed",
    );
  });
});

describe("chooseTask", () => {
  it.each([
    ["the given task wins", "reply", { task: "summarize", selectedText: "x" }, "fix", "summarize"],
    ["no field and a question", "reply", {}, "who is Ada", "answer"],
    ["no field and no hint", "reply", {}, "", "answer"],
    ["no field and a write request", "reply", {}, "reply to her", "reply"],
    ["an empty focused field", "reply", { hasFocusedField: true }, "", "reply"],
    [
      "an empty focused field, summarizing",
      "summarize",
      { hasFocusedField: true },
      "",
      "summarize",
    ],
    [
      "a selection",
      "reply",
      { selectedText: " Hi ", fieldText: "Hi Ada" },
      "warmer",
      "edit_selection",
    ],
    [
      "a selection, even with a write request",
      "reply",
      { selectedText: "Hi" },
      "reply to her",
      "edit_selection",
    ],
    ["field text, summarizing without a hint", "summarize", { fieldText: "Notes" }, "", "edit"],
    ["field text with a hint", "continue", { fieldText: "Dear Ada," }, "warmer", "edit"],
    ["field text, continuing", "continue", { fieldText: "Dear Ada," }, null, "continue"],
    ["field text alone", "reply", { fieldText: "Dear Ada," }, undefined, "edit"],
    ["field text and a question", "reply", { fieldText: "Dear Ada," }, "what is this?", "answer"],
  ] as Array<[string, string, FieldInformation, string | null | undefined, string]>)(
    "%s",
    (_, kind, field, hint, task) => {
      expect(chooseTask(kind, field, hint)).toBe(task);
    },
  );
});
