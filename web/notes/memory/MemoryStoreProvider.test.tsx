import { act, renderHook } from "@testing-library/react";
import type { ReactNode } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { BoardsAnswer, GetAnswer } from "./memory-api";
import { deferred } from "./memory-fake-api";
import type { MemoryBoard, MemoryGraphData, MemoryGraphNode } from "./memory-types";
import { MemoryStoreProvider, useMemoryStore } from "./MemoryStoreProvider";

function renderStore(requestAccess: () => Promise<boolean>) {
  return renderHook(() => useMemoryStore(), {
    wrapper: ({ children }: { children: ReactNode }) => (
      <MemoryStoreProvider requestAccess={requestAccess}>{children}</MemoryStoreProvider>
    ),
  });
}

afterEach(() => {
  vi.useRealTimers();
});

describe("memory access", () => {
  it("asks once per 300 s unless forced, and never twice at the same time", async () => {
    vi.useFakeTimers();
    const requestAccess = vi.fn(async () => true);
    const { result } = renderStore(requestAccess);
    expect(result.current.canUseMemory).toBeNull();
    await act(() => Promise.all([result.current.loadAccess(), result.current.loadAccess()]));
    expect(result.current.canUseMemory).toBe(true);
    expect(requestAccess).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(299_000);
    await act(() => result.current.loadAccess());
    expect(requestAccess).toHaveBeenCalledTimes(1);
    await act(() => result.current.loadAccess(true));
    expect(requestAccess).toHaveBeenCalledTimes(2);
    vi.advanceTimersByTime(300_000);
    await act(() => result.current.loadAccess());
    expect(requestAccess).toHaveBeenCalledTimes(3);
  });

  it("keeps the previous answer when a request fails, or answers false when there was none", async () => {
    const requestAccess = vi
      .fn<() => Promise<boolean>>()
      .mockRejectedValueOnce(new Error("offline"));
    const { result } = renderStore(requestAccess);
    await act(() => result.current.loadAccess());
    expect(result.current.canUseMemory).toBe(false);
    requestAccess.mockResolvedValueOnce(true);
    await act(() => result.current.loadAccess());
    expect(result.current.canUseMemory).toBe(true);
    requestAccess.mockRejectedValueOnce(new Error("offline"));
    await act(() => result.current.loadAccess(true));
    expect(result.current.canUseMemory).toBe(true);
  });

  it("throws outside its provider", () => {
    expect(() => renderHook(() => useMemoryStore())).toThrow(
      "useMemoryStore must be used within MemoryStoreProvider",
    );
  });
});

const board = (key: string, total: number, ids: string[], kind = "topic"): MemoryBoard => ({
  key,
  kind,
  title: key,
  total,
  items: ids.map((id) => ({ id, searchable_text: `text ${id}` })),
});

const node = (kind: "memory" | "entity", id: string, extra: Partial<MemoryGraphNode> = {}) => ({
  id: `${kind}:${id}`,
  ref_id: id,
  kind,
  label: `label ${id}`,
  ...extra,
});

const edge = (source: string, target: string) => ({
  id: `${source}->${target}`,
  source,
  target,
  kind: "mentions",
});

const GRAPH: MemoryGraphData = {
  nodes: [node("entity", "e1"), node("memory", "m1"), node("memory", "m2")],
  edges: [
    edge("memory:m1", "entity:e1"),
    edge("entity:e1", "memory:m2"),
    edge("memory:m2", "memory:m1"),
  ],
};

function fakeApi() {
  return {
    boards: vi.fn(async (): Promise<BoardsAnswer> => ({ boxes: [board("a", 1, ["m1"])] })),
    graph: vi.fn(async (): Promise<MemoryGraphData> => GRAPH),
    get: vi.fn(async (id: string): Promise<GetAnswer> => ({
      memory: { id, searchable_text: `text ${id}` },
    })),
  };
}

function renderMemoryStore(api = fakeApi()) {
  const rendered = renderHook(() => useMemoryStore(), {
    wrapper: ({ children }: { children: ReactNode }) => (
      <MemoryStoreProvider requestAccess={async () => true} api={api}>
        {children}
      </MemoryStoreProvider>
    ),
  });
  return { ...rendered, api };
}

describe("boards and graph loads", () => {
  it("send one request per 90 s; a forced load sends another unless one is running", async () => {
    vi.useFakeTimers();
    const { result, api } = renderMemoryStore();
    await act(() => Promise.all([result.current.loadBoards(), result.current.loadBoards()]));
    expect(result.current.boxes.map((b) => b.key)).toEqual(["a"]);
    vi.advanceTimersByTime(89_999);
    await act(() => result.current.loadBoards());
    expect(api.boards).toHaveBeenCalledTimes(1);
    await act(() => result.current.loadBoards(true));
    expect(api.boards).toHaveBeenCalledTimes(2);

    const running = deferred<BoardsAnswer>();
    api.boards.mockReturnValueOnce(running.promise);
    vi.advanceTimersByTime(90_000);
    let first!: Promise<void>;
    act(() => {
      first = result.current.loadBoards();
    });
    expect(result.current.boardsLoading).toBe(true);
    await act(() => result.current.loadBoards(true));
    expect(api.boards).toHaveBeenCalledTimes(3);
    running.resolve({});
    await act(() => first);
    expect(result.current.boxes).toEqual([]);
    expect(result.current.boardsLoading).toBe(false);
  });

  it("keep the boards after a failed load and report its message, or the default text", async () => {
    const { result, api } = renderMemoryStore();
    await act(() => result.current.loadBoards());
    api.boards.mockRejectedValueOnce(new Error("offline"));
    await act(() => result.current.loadBoards(true));
    expect(result.current.boardsError).toBe("offline");
    expect(result.current.boxes.map((b) => b.key)).toEqual(["a"]);
    api.boards.mockRejectedValueOnce(new Error(""));
    await act(() => result.current.loadBoards(true));
    expect(result.current.boardsError).toBe("Failed to load memories");
    await act(() => result.current.loadBoards(true));
    expect(result.current.boardsError).toBeNull();
  });

  it("keep the good graph when an answer carries an error, and show that error", async () => {
    vi.useFakeTimers();
    const { result, api } = renderMemoryStore();
    await act(() => result.current.loadGraph());
    expect(result.current.graph?.nodes).toHaveLength(3);
    api.graph.mockResolvedValueOnce({ nodes: [], edges: [], error: "Graph is rebuilding" });
    await act(() => result.current.loadGraph(true));
    expect(result.current.graph?.nodes).toHaveLength(3);
    expect(result.current.graphError).toBe("Graph is rebuilding");
    // The failed answer left the time of the good one: still fresh, so no request.
    await act(() => result.current.loadGraph());
    expect(api.graph).toHaveBeenCalledTimes(2);
    api.graph.mockRejectedValueOnce({});
    await act(() => result.current.loadGraph(true));
    expect(result.current.graphError).toBe("Failed to load graph");
  });
});

describe("memory details", () => {
  it("answer from the cache for 90 s unless forced", async () => {
    vi.useFakeTimers();
    const { result, api } = renderMemoryStore();
    const first = await result.current.detail("m1");
    expect(first).toMatchObject({ memory: { id: "m1" }, citations: [] });
    vi.advanceTimersByTime(89_999);
    expect(await result.current.detail("m1")).toBe(first);
    await result.current.detail("m1", true);
    expect(api.get).toHaveBeenCalledTimes(2);
    vi.advanceTimersByTime(90_000);
    await result.current.detail("m1");
    expect(api.get).toHaveBeenCalledTimes(3);
  });

  it.each([
    ["the answer's error", { error: "Memory not found" }, "Memory not found"],
    ["not_found without a memory", { citations: [] }, "not_found"],
  ])("throw %s and cache nothing", async (_, answer, message) => {
    const { result, api } = renderMemoryStore();
    api.get.mockResolvedValueOnce(answer);
    await expect(result.current.detail("m1")).rejects.toThrow(message);
    await result.current.detail("m1");
    expect(api.get).toHaveBeenCalledTimes(2);
  });
});

describe("local edits", () => {
  async function loaded(boxes: MemoryBoard[]) {
    const rendered = renderMemoryStore();
    rendered.api.boards.mockResolvedValue({ boxes });
    await act(() => rendered.result.current.loadBoards());
    await act(() => rendered.result.current.loadGraph());
    return rendered;
  }

  it("forget removes the memory from boards, graph and cache", async () => {
    const { result, api } = await loaded([
      board("only", 1, ["m1"]),
      board("big", 10, ["m1", "x2", "x3", "x4", "x5", "x6"]),
      board("shown-all", 3, ["m1", "x2", "x3"]),
      board("other", 4, ["x2"]),
      board("empty", 0, []),
    ]);
    await result.current.detail("m1");
    act(() => result.current.forget("m1"));
    expect(result.current.boxes.map((b) => [b.key, b.total, b.items.length])).toEqual([
      ["big", 9, 5],
      ["shown-all", 2, 2],
      ["other", 4, 1],
    ]);
    expect(result.current.graph).toEqual({
      nodes: [GRAPH.nodes[0], GRAPH.nodes[2]],
      edges: [GRAPH.edges[1]],
      error: null,
    });
    await result.current.detail("m1");
    expect(api.get).toHaveBeenCalledTimes(2);
  });

  it("deleteEntity removes only the entity's node and its edges", async () => {
    const { result } = await loaded([board("a", 1, ["m1"])]);
    act(() => result.current.deleteEntity("e1"));
    expect(result.current.graph?.nodes.map((n) => n.id)).toEqual(["memory:m1", "memory:m2"]);
    expect(result.current.graph?.edges).toEqual([GRAPH.edges[2]]);
    expect(result.current.boxes[0].items).toHaveLength(1);
  });

  it("applyCorrection replaces the memory on every board and in the cache", async () => {
    const { result, api } = await loaded([board("a", 2, ["m1", "m2"]), board("b", 1, ["m1"])]);
    await result.current.detail("m1");
    const corrected = { id: "m1", searchable_text: "Corrected" };
    act(() => result.current.applyCorrection("m1", corrected));
    expect(result.current.boxes.map((b) => b.items[0])).toEqual([corrected, corrected]);
    expect((await result.current.detail("m1")).memory).toEqual(corrected);
    expect(api.get).toHaveBeenCalledTimes(1);
  });

  it("updateGraphNodeLabel relabels the matching unprotected nodes only", async () => {
    const { result, api } = renderMemoryStore();
    api.graph.mockResolvedValueOnce({
      nodes: [
        node("entity", "e1", { summary: "old" }),
        node("entity", "e2", { protected: true }),
        node("memory", "e1"),
      ],
      edges: [],
    });
    await act(() => result.current.loadGraph());
    act(() => result.current.updateGraphNodeLabel("e1", "entity", "Maya"));
    act(() => result.current.updateGraphNodeLabel("e2", "entity", "Leaked", "no"));
    expect(result.current.graph?.nodes.map((n) => [n.id, n.label, n.summary ?? null])).toEqual([
      ["entity:e1", "Maya", "old"],
      ["entity:e2", "label e2", null],
      ["memory:e1", "label e1", null],
    ]);
  });

  it('a "velka:note-deleted" event drops boards, graph and details; the next loads ask again', async () => {
    const { result, api } = await loaded([board("a", 1, ["m1"])]);
    await result.current.detail("m1");
    act(() => {
      window.dispatchEvent(new Event("velka:note-deleted"));
    });
    expect(result.current.boxes).toEqual([]);
    expect(result.current.graph).toBeNull();
    await result.current.detail("m1");
    await act(() => Promise.all([result.current.loadBoards(), result.current.loadGraph()]));
    expect([api.get, api.boards, api.graph].map((fn) => fn.mock.calls.length)).toEqual([2, 2, 2]);
  });
});
