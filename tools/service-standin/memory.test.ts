import { createClient, FunctionsHttpError, type SupabaseClient } from "@supabase/supabase-js";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { SeededMemoryLibrary } from "./memory-seed";
import { startStandin, type Standin } from "./server";

const PASSWORD = "secret-pass";
let standin: Standin;
let ada: { client: SupabaseClient; library: SeededMemoryLibrary };
let bob: { client: SupabaseClient; library: SeededMemoryLibrary };

async function seededUser(email: string) {
  const { id } = standin.control.addUser({ email, password: PASSWORD, canUseMemory: true });
  const library = standin.control.seedMemoryLibrary(id);
  const client = createClient(standin.url, standin.anonKey, {
    auth: { persistSession: false, autoRefreshToken: false },
  });
  const { error } = await client.auth.signInWithPassword({ email, password: PASSWORD });
  if (error) throw error;
  return { client, library };
}

/** The memory function's status and JSON answer for one body. */
async function memory(client: SupabaseClient, body: Record<string, unknown>) {
  const { data, error } = await client.functions.invoke("memory", { body });
  if (error instanceof FunctionsHttpError) {
    const response = error.context as Response;
    // eslint-disable-next-line @typescript-eslint/no-explicit-any
    return { status: response.status, body: (await response.json()) as any };
  }
  if (error) throw error;
  // eslint-disable-next-line @typescript-eslint/no-explicit-any
  return { status: 200, body: data as any };
}

const boardOf = async (client: SupabaseClient, key: string) =>
  (await memory(client, { action: "boards" })).body.boxes.find(
    (board: { key: string }) => board.key === key,
  );

beforeAll(async () => {
  standin = await startStandin();
});
afterAll(() => standin.close());
beforeEach(async () => {
  standin.control.reset();
  ada = await seededUser("ada@example.com");
  bob = await seededUser("bob@example.com");
});

describe("memory function reads", () => {
  it("answers boards with totals above the items sent, never a protected value", async () => {
    const { status, body } = await memory(ada.client, { action: "boards" });
    expect(status).toBe(200);
    expect(
      body.boxes.map((b: { key: string; kind: string; total: number; items: unknown[] }) => [
        b.key,
        b.kind,
        b.total,
        b.items.length,
      ]),
    ).toEqual([
      ["atlas", "topic", 10, 8],
      ["secrets", "secrets", 4, 4],
      ["recent", "recent", 3, 3],
    ]);
    expect(body.boxes[1].items[0]).toEqual({
      id: ada.library.memories.door,
      searchable_text: "Door code of the Lisbon office",
      memory_kind: "instruction",
      confidence: null,
      protection_mode: "protected",
      observed_at: null,
    });
    const everything = JSON.stringify([
      body,
      (await memory(ada.client, { action: "graph" })).body,
      (await memory(ada.client, { action: "get", memoryId: ada.library.memories.door })).body,
    ]);
    expect(everything).not.toContain("4711#");
  });

  it("answers the graph: entities, memories, and an edge whose other end is gone", async () => {
    const { body } = await memory(ada.client, { action: "graph" });
    const ids = new Set(body.nodes.map((node: { id: string }) => node.id));
    expect(body.nodes).toHaveLength(22);
    expect(body.nodes[0]).toEqual({
      id: `entity:${ada.library.entities.maya}`,
      ref_id: ada.library.entities.maya,
      kind: "entity",
      entity_kind: "person",
      memory_kind: null,
      label: "Maya Chen",
      summary: "Leads the Atlas launch",
      confidence: null,
      protected: false,
    });
    const dangling = body.edges.filter(
      (edge: { source: string; target: string }) => !ids.has(edge.source) || !ids.has(edge.target),
    );
    expect(dangling).toHaveLength(1);
    expect(dangling[0]).toMatchObject({ kind: "relation", label: "replaces" });
    const door = body.nodes.find((node: { id: string }) =>
      node.id.endsWith(ada.library.memories.door),
    );
    expect(door).toMatchObject({ kind: "memory", protected: true });
  });

  it("answers a memory with its citations, and an entity with its memories and theirs", async () => {
    const { body } = await memory(ada.client, {
      action: "get",
      memoryId: ada.library.memories.ships,
    });
    expect(body.memory).toMatchObject({
      searchable_text: "Atlas ships on 14 March",
      confidence: 0.876,
      observed_at: "2025-02-03T09:30:00+00:00",
    });
    expect(body.citations).toEqual([
      {
        memory_item_id: ada.library.memories.ships,
        note_id: "note-standup",
        transcript_char_start: 120,
        source_quote_redacted: "we are locking the fourteenth of March",
      },
      {
        memory_item_id: ada.library.memories.ships,
        note_id: "note-planning",
        transcript_char_start: null,
        source_quote_redacted: null,
      },
    ]);
    const entity = await memory(ada.client, {
      action: "entity",
      entityId: ada.library.entities.atlas,
    });
    expect(entity.body.entity).toMatchObject({
      display_name: "Project Atlas",
      entity_kind: "project",
    });
    expect(entity.body.memories.map((m: { searchable_text: string }) => m.searchable_text)).toEqual(
      [
        "Atlas ships on 14 March",
        "Maya leads the Atlas launch",
        "The Atlas beta opens to Northwind first",
        "Atlas pricing review moves to Thursdays",
      ],
    );
    expect(entity.body.citations).toHaveLength(2);
  });

  it("reveals a protected value, an empty one too, and refuses an ordinary memory", async () => {
    const reveal = (memoryId: string) => memory(ada.client, { action: "reveal", memoryId });
    expect((await reveal(ada.library.memories.door)).body).toEqual({ value: "4711#" });
    expect((await reveal(ada.library.memories.phrase)).body).toEqual({ value: "" });
    expect(await reveal(ada.library.memories.vaulted)).toEqual({
      status: 400,
      body: { error: "This memory holds no protected value" },
    });
  });

  it("finds memories by their words and keeps what is remembered", async () => {
    const found = await memory(ada.client, { action: "query", query: "northwind pilot", limit: 8 });
    expect(found.body.memories.map((m: { searchable_text: string }) => m.searchable_text)).toEqual([
      "The Atlas beta opens to Northwind first",
      "Northwind wants a pilot in Q3",
    ]);
    expect(found.body.abstained).toBe(false);
    const remembered = await memory(ada.client, {
      action: "remember",
      text: "Zebra crossings confuse the robot",
      batchId: "desktop-activity",
      eventId: "e-1",
      observedAt: "2025-04-01T08:00:00Z",
    });
    expect(remembered.body.ok).toBe(true);
    const again = await memory(ada.client, { action: "query", query: "zebra" });
    expect(again.body.memories).toHaveLength(1);
    expect((await memory(ada.client, { action: "query", query: "100%_off" })).body.abstained).toBe(
      true,
    );
  });
});

describe("memory function writes", () => {
  it("applies a correction and a forget to the library", async () => {
    const lead = ada.library.memories.lead;
    const correct = await memory(ada.client, {
      action: "feedback",
      feedbackType: "correct",
      targetType: "memory_item",
      memoryId: lead,
      correction: { searchable_text: "  Maya and Omar lead Atlas ", is_redacted: true },
    });
    expect(correct).toEqual({ status: 200, body: { ok: true } });
    expect(
      (await memory(ada.client, { action: "get", memoryId: lead })).body.memory.searchable_text,
    ).toBe("Maya and Omar lead Atlas");

    await memory(ada.client, {
      action: "feedback",
      feedbackType: "forget",
      targetType: "memory_item",
      memoryId: lead,
    });
    const atlas = await boardOf(ada.client, "atlas");
    expect([atlas.total, atlas.items.length]).toEqual([9, 8]);
    expect((await boardOf(ada.client, "recent")).total).toBe(2);
    const { body: graph } = await memory(ada.client, { action: "graph" });
    expect(JSON.stringify(graph)).not.toContain(lead);
    expect((await memory(ada.client, { action: "get", memoryId: lead })).status).toBe(404);
  });

  it("renames an entity and deletes one with its edges, keeping its memories", async () => {
    const maya = ada.library.entities.maya;
    await memory(ada.client, {
      action: "entity_update",
      entityId: maya,
      displayName: " Maya Chen-Ortiz ",
    });
    let { body: graph } = await memory(ada.client, { action: "graph" });
    expect(graph.nodes[0].label).toBe("Maya Chen-Ortiz");
    const edgeCount = graph.edges.length;

    expect(await memory(ada.client, { action: "entity_delete", entityId: maya })).toEqual({
      status: 200,
      body: { ok: true },
    });
    ({ body: graph } = await memory(ada.client, { action: "graph" }));
    expect(JSON.stringify(graph)).not.toContain(maya);
    expect(graph.edges).toHaveLength(edgeCount - 3);
    expect(graph.nodes).toHaveLength(21);
    expect((await boardOf(ada.client, "atlas")).total).toBe(10);
  });

  it("refuses a blank name and a blank correction", async () => {
    expect(
      await memory(ada.client, {
        action: "entity_update",
        entityId: ada.library.entities.maya,
        displayName: "  ",
      }),
    ).toEqual({ status: 400, body: { error: '"displayName" must not be blank' } });
    const blank = await memory(ada.client, {
      action: "feedback",
      feedbackType: "correct",
      memoryId: ada.library.memories.lead,
      correction: { searchable_text: "" },
    });
    expect(blank.status).toBe(400);
  });

  it("answers {error} for ids that are not the caller's and leaves the owner's library alone", async () => {
    const memoryId = bob.library.memories.door;
    const entityId = bob.library.entities.maya;
    const refused = [
      { action: "get", memoryId },
      { action: "reveal", memoryId },
      { action: "feedback", feedbackType: "forget", memoryId },
      {
        action: "feedback",
        feedbackType: "correct",
        memoryId,
        correction: { searchable_text: "x" },
      },
      { action: "entity", entityId },
      { action: "entity_update", entityId, displayName: "Mine now" },
      { action: "entity_delete", entityId },
      { action: "get", memoryId: "not-an-id" },
    ];
    for (const body of refused) {
      const answer = await memory(ada.client, body);
      expect(answer.status, JSON.stringify(body)).toBe(404);
      expect(answer.body.error).toMatch(/^(Memory|Entity) not found$/);
    }
    expect((await memory(bob.client, { action: "reveal", memoryId })).body).toEqual({
      value: "4711#",
    });
    expect(
      (await memory(bob.client, { action: "entity", entityId })).body.entity.display_name,
    ).toBe("Maya Chen");
  });
});

describe("memory function faults", () => {
  it("fails an action as often as asked, leaving the library untouched", async () => {
    standin.control.failMemoryAction({ action: "feedback", times: 2 });
    const forget = () =>
      memory(ada.client, {
        action: "feedback",
        feedbackType: "forget",
        memoryId: ada.library.memories.pilot,
      });
    expect(await forget()).toEqual({ status: 500, body: { error: "memory feedback failed" } });
    expect((await forget()).status).toBe(500);
    expect((await boardOf(ada.client, "recent")).total).toBe(3);
    expect((await memory(ada.client, { action: "boards" })).status).toBe(200);
    expect((await forget()).status).toBe(200);
  });

  it("makes the graph answer carry an error", async () => {
    standin.control.failMemoryAction({
      action: "graph",
      inAnswer: true,
      error: "Graph is rebuilding",
    });
    const { status, body } = await memory(ada.client, { action: "graph" });
    expect(status).toBe(200);
    expect(body.error).toBe("Graph is rebuilding");
    expect(body.nodes).toHaveLength(22);
    expect((await memory(ada.client, { action: "graph" })).body.error).toBeUndefined();
  });

  it("refuses unknown actions and anonymous callers", async () => {
    expect(await memory(ada.client, { action: "draft" })).toEqual({
      status: 400,
      body: { error: "Unknown action: draft" },
    });
    const anonymous = createClient(standin.url, standin.anonKey, {
      auth: { persistSession: false },
    });
    expect((await memory(anonymous, { action: "boards" })).status).toBe(401);
  });
});

describe("memory function scripts", () => {
  it("answers a scripted action as often as asked while the other actions keep running", async () => {
    const decision = { intent: "write", confidence: 0.8, source: "llm" };
    standin.control.scriptMemoryAction("route", { body: decision, times: 1 });
    standin.control.scriptMemoryAction("route", { status: 503, body: { error: "Router busy" } });
    expect(await memory(ada.client, { action: "route", hint: "reply to her" })).toEqual({
      status: 200,
      body: decision,
    });
    expect((await memory(ada.client, { action: "boards" })).status).toBe(200);
    expect(await memory(ada.client, { action: "route" })).toEqual({
      status: 503,
      body: { error: "Router busy" },
    });
    standin.control.reset();
    expect((await memory(ada.client, { action: "route" })).status).toBe(400);
  });
});
