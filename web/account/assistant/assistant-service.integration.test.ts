// Approving a suggested memory and routing a request against the hosted-service stand-in.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../tools/service-standin";
import { removeFakeBridge } from "../../platform/native/testing";
import { PASSWORD, startPageStandin, stopPageStandin } from "../../platform/service/page-standin";
import { candidate, installActivityDouble, type ActivityDouble } from "./activity-test-support";

let standin: Standin;
let native: ActivityDouble;
let userId: string;

beforeAll(async () => {
  standin = await startPageStandin();
});
afterAll(() => stopPageStandin(standin));

beforeEach(async () => {
  standin.control.reset();
  vi.resetModules();
  native = installActivityDouble();
  ({ id: userId } = standin.control.addUser({ email: "ada@example.com", password: PASSWORD }));
  const { serviceClient } = await import("../../platform/service/client");
  await serviceClient.auth.signInWithPassword({ email: "ada@example.com", password: PASSWORD });
});
afterEach(removeFakeBridge);

const memoryBodies = () =>
  standin.control
    .requests()
    .filter(({ path }) => path === "/functions/v1/memory")
    .map(({ body }) => body);

const storedMemories = () =>
  standin.control
    .sql("SELECT searchable_text FROM standin.memory_items WHERE user_id = $1", [userId])
    .map((row) => row.searchable_text);

describe("approving a suggested memory", () => {
  beforeEach(() => {
    native.candidates = [candidate(3, "The user runs a Shopify store.")];
  });

  it("remembers the candidate's text under its dedupe key and marks it synced", async () => {
    const { approveCandidate } = await import("./suggested-memories");
    await approveCandidate(native.candidates[0]);
    expect(memoryBodies()).toEqual([
      {
        action: "remember",
        text: "The user runs a Shopify store.",
        batchId: "desktop-activity",
        eventId: "k3",
      },
    ]);
    expect(storedMemories()).toEqual(["The user runs a Shopify store."]);
    expect(native.candidates[0].status).toBe("synced");
  });

  it.each([
    ["a refused call", { action: "remember", error: "Memory is full" }],
    [
      "an answer carrying an error",
      { action: "remember", inAnswer: true, error: "Memory is full" },
    ],
  ])("leaves the candidate pending after %s, failing with its text", async (_, fault) => {
    standin.control.failMemoryAction(fault);
    const { approveCandidate } = await import("./suggested-memories");
    await expect(approveCandidate(native.candidates[0])).rejects.toThrow("Memory is full");
    expect(native.argsOf("activity_set_candidate_status")).toEqual([
      { id: 3, status: "approved" },
      { id: 3, status: "pending" },
    ]);
  });
});

describe("routing a request", () => {
  beforeEach(() => {
    vi.spyOn(console, "log").mockImplementation(() => undefined);
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
  });

  it("sends the request without its empty keys and trusts a write from 0.6", async () => {
    standin.control.scriptMemoryAction("route", {
      body: { intent: "write", confidence: 0.6, source: "router" },
    });
    const { routeIntent } = await import("./request-routing");
    const decision = await routeIntent({
      hint: "answer her",
      app: "Slack",
      windowTitle: null,
      thread: "Can you come?",
      hasFocusedField: true,
      fieldText: null,
    });
    expect(decision).toEqual({
      intent: "write",
      confidence: 0.6,
      subintent: null,
      memoryQuery: null,
      appName: null,
      source: "router",
    });
    expect(memoryBodies()).toEqual([
      {
        action: "route",
        hint: "answer her",
        app: "Slack",
        thread: "Can you come?",
        hasFocusedField: true,
      },
    ]);
  });

  it("falls back to the heuristic when the router fails", async () => {
    standin.control.scriptMemoryAction("route", { status: 500, body: { error: "Router down" } });
    const { routeIntent } = await import("./request-routing");
    await expect(routeIntent({ hint: "what did Grace say yesterday" })).resolves.toEqual({
      intent: "ask",
      confidence: 0.5,
      subintent: "recall",
      memoryQuery: "what did Grace say yesterday",
      appName: null,
      source: "fallback",
    });
    expect(console.warn).toHaveBeenCalledWith(
      "[Brimwatch] router failed; using heuristic fallback",
      "Router down",
    );
  });
});
