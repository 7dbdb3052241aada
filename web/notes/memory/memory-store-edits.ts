// The memory store's local edits of boards and graph, applied before the service answers.
import type { MemoryBoard, MemoryGraphData, MemoryNodeKind, MemoryRecord } from "./memory-types";

export const memoryNodeId = (memoryId: string) => `memory:${memoryId}`;
export const entityNodeId = (entityId: string) => `entity:${entityId}`;

/** Every board holding the memory `memoryId` gets `memory` in place of its item. */
export function replaceBoardItem(
  boxes: MemoryBoard[],
  memoryId: string,
  memory: MemoryRecord,
): MemoryBoard[] {
  return boxes.map((board) =>
    board.items.some((item) => item.id === memoryId)
      ? { ...board, items: board.items.map((item) => (item.id === memoryId ? memory : item)) }
      : board,
  );
}

/** Removes the memory from every board, lowering each total by one but not below the items left;
 *  then drops every board left without items and with a total of 0 or less. */
export function removeBoardItem(boxes: MemoryBoard[], memoryId: string): MemoryBoard[] {
  return boxes
    .map((board) => {
      if (!board.items.some((item) => item.id === memoryId)) return board;
      const items = board.items.filter((item) => item.id !== memoryId);
      return { ...board, items, total: Math.max(board.total - 1, items.length) };
    })
    .filter((board) => board.items.length > 0 || board.total > 0);
}

/** The graph without the node and every edge from or to it; its error cleared. */
export function removeGraphNode(graph: MemoryGraphData, nodeId: string): MemoryGraphData {
  return {
    ...graph,
    nodes: graph.nodes.filter((node) => node.id !== nodeId),
    edges: graph.edges.filter((edge) => edge.source !== nodeId && edge.target !== nodeId),
    error: null,
  };
}

/** Every unprotected node of that reference and kind takes the label (and the summary when one
 *  is given). The same graph when no node changes. */
export function relabelGraphNodes(
  graph: MemoryGraphData,
  refId: string,
  kind: MemoryNodeKind,
  label: string,
  summary?: string | null,
): MemoryGraphData {
  const matches = (node: MemoryGraphData["nodes"][number]) =>
    node.ref_id === refId && node.kind === kind && !node.protected;
  if (!graph.nodes.some(matches)) return graph;
  return {
    ...graph,
    nodes: graph.nodes.map((node) =>
      matches(node) ? { ...node, label, ...(summary !== undefined ? { summary } : {}) } : node,
    ),
  };
}
