import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { checkedBoards, checkedGraph } from "./memory-checks";

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});
afterEach(() => vi.restoreAllMocks());

const item = { id: "m1", searchable_text: "Ada likes tea", protection_mode: "standard" };
const board = { key: "topic-1", kind: "topic", title: "Tea", total: 2, items: [item] };
const memoryNode = { id: "memory:m1", ref_id: "m1", kind: "memory", label: "Ada likes tea" };
const edge = { id: "e1", source: "memory:m1", target: "entity:e1", kind: "mentions" };

describe("checkedBoards", () => {
  it.each<[string, unknown, string[], number[]]>([
    ["well-formed boards", [board], ["topic-1"], [1]],
    ["no list", { boxes: [board] }, [], []],
    ["a board without items", [{ ...board, items: null }, board], ["topic-1"], [1]],
    ["a board whose title is missing", [{ ...board, title: undefined }], [], []],
    [
      "items without text, null and without id",
      [
        {
          ...board,
          items: [item, { id: "m2", searchable_text: null }, null, { searchable_text: "x" }],
        },
      ],
      ["topic-1"],
      [1],
    ],
  ])("keeps %s", (_case, boxes, keys, itemCounts) => {
    const checked = checkedBoards(boxes);
    expect(checked.map((kept) => kept.key)).toEqual(keys);
    expect(checked.map((kept) => kept.items.length)).toEqual(itemCounts);
  });

  it("names the board whose items it dropped", () => {
    checkedBoards([{ ...board, items: [item, { id: 5 }] }]);
    expect(console.warn).toHaveBeenCalledExactlyOnceWith(
      "[records] memory board topic-1: dropped 1 of 2 malformed entries",
    );
  });
});

describe("checkedGraph", () => {
  it.each<[string, unknown, unknown, number, number]>([
    ["well-formed nodes and edges", [memoryNode], [edge], 1, 1],
    [
      "a node without label",
      [memoryNode, { ...memoryNode, id: "memory:m2", label: null }],
      [],
      1,
      0,
    ],
    ["a node of an unknown kind", [{ ...memoryNode, kind: "person" }], [], 0, 0],
    ["an edge without target", [memoryNode], [{ ...edge, target: null }], 1, 0],
    ["null entries", [null], [null], 0, 0],
    ["no lists", "nodes", undefined, 0, 0],
  ])("keeps %s", (_case, nodes, edges, nodeCount, edgeCount) => {
    const checked = checkedGraph({ nodes, edges } as never);
    expect([checked.nodes.length, checked.edges.length]).toEqual([nodeCount, edgeCount]);
  });

  it("answers empty lists for no answer", () => {
    expect(checkedGraph(null)).toEqual({ nodes: [], edges: [] });
  });
});
