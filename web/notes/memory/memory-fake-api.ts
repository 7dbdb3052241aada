// Test support: a scripted stand-in of the memory function's actions that the pages use, with
// small fixtures. Tests put it in place of `memoryApi` with vi.mock.
import { vi } from "vitest";
import type { MemoryApi } from "./memory-api";
import type { MemoryBoard, MemoryBoardItem, MemoryGraphData } from "./memory-types";

type PageApi = Pick<
  MemoryApi,
  "boards" | "graph" | "get" | "entity" | "updateEntity" | "deleteEntity" | "reveal" | "feedback"
>;

/** Mocks of the memory function's actions that the pages use; `scriptApi` gives them answers. */
export const fakeApi = {
  boards: vi.fn<PageApi["boards"]>(),
  graph: vi.fn<PageApi["graph"]>(),
  get: vi.fn<PageApi["get"]>(),
  entity: vi.fn<PageApi["entity"]>(),
  updateEntity: vi.fn<PageApi["updateEntity"]>(),
  deleteEntity: vi.fn<PageApi["deleteEntity"]>(),
  reveal: vi.fn<PageApi["reveal"]>(),
  feedback: vi.fn<PageApi["feedback"]>(),
};

export const item = (id: string, extra: Partial<MemoryBoardItem> = {}): MemoryBoardItem => ({
  id,
  searchable_text: `Memory ${id}`,
  ...extra,
});

export const board = (
  key: string,
  total: number,
  items: MemoryBoardItem[],
  kind = "topic",
): MemoryBoard => ({ key, kind, title: `Board ${key}`, total, items });

export const GRAPH: MemoryGraphData = {
  nodes: [
    { id: "entity:e1", ref_id: "e1", kind: "entity", entity_kind: "person", label: "Maya Chen" },
    { id: "memory:m1", ref_id: "m1", kind: "memory", label: "Memory m1" },
  ],
  edges: [{ id: "x", source: "memory:m1", target: "entity:e1", kind: "mentions" }],
};

/** Answers for every action: the given boards, the graph above, a memory per id. */
export function scriptApi(boxes: MemoryBoard[]) {
  fakeApi.boards.mockImplementation(async () => ({ boxes }));
  fakeApi.graph.mockImplementation(async () => GRAPH);
  fakeApi.get.mockImplementation(async (id) => ({
    memory: { id, searchable_text: `Memory ${id}`, memory_kind: "fact", confidence: 0.876 },
    citations: [],
  }));
  fakeApi.entity.mockImplementation(async () => ({
    entity: { entity_kind: "person", display_name: "Maya Chen", summary: "Leads Atlas" },
    memories: [],
    citations: [],
  }));
  fakeApi.updateEntity.mockImplementation(async () => ({}));
  fakeApi.deleteEntity.mockImplementation(async () => ({}));
  fakeApi.reveal.mockImplementation(async () => ({ value: "" }));
  fakeApi.feedback.mockImplementation(async () => undefined);
}

/** A promise that the test settles. */
export function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((settle, fail) => {
    resolve = settle;
    reject = fail;
  });
  return { promise, resolve, reject };
}
