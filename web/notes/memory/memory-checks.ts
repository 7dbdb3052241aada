// The memory function's boards and graph as they enter the store: boards, their items, nodes and
// edges of an unexpected shape are dropped and logged, never rendered.
import {
  isFiniteNumber,
  isNumberOrNone,
  isText,
  isTextOrNone,
  objectShape,
  wellFormedEntries,
} from "../../platform/record-checks";
import type {
  MemoryBoard,
  MemoryBoardItem,
  MemoryGraphData,
  MemoryGraphEdge,
  MemoryGraphNode,
} from "./memory-types";

const isBoardItem = objectShape<MemoryBoardItem>({
  id: isText,
  searchable_text: isText,
  protection_mode: isTextOrNone,
});

const isBoard = objectShape<MemoryBoard>({
  key: isText,
  kind: isText,
  title: isText,
  total: isFiniteNumber,
  items: Array.isArray,
});

const isNodeKind = (value: unknown) => value === "entity" || value === "memory";

const isNode = objectShape<MemoryGraphNode>({
  id: isText,
  ref_id: isText,
  kind: isNodeKind,
  label: isText,
  entity_kind: isTextOrNone,
  memory_kind: isTextOrNone,
  summary: isTextOrNone,
  confidence: isNumberOrNone,
});

const isEdge = objectShape<MemoryGraphEdge>({
  id: isText,
  source: isText,
  target: isText,
  kind: isText,
  label: isTextOrNone,
  confidence: isNumberOrNone,
});

/** The boards of a "boards" answer, each with its well-formed items. */
export const checkedBoards = (boxes: unknown): MemoryBoard[] =>
  wellFormedEntries(boxes, isBoard, "memory boards").map((board) => ({
    ...board,
    items: wellFormedEntries(board.items, isBoardItem, `memory board ${board.key}`),
  }));

/** A "graph" answer with its well-formed nodes and edges. */
export const checkedGraph = (answer: MemoryGraphData | null | undefined): MemoryGraphData => ({
  ...answer,
  nodes: wellFormedEntries(answer?.nodes, isNode, "memory graph nodes"),
  edges: wellFormedEntries(answer?.edges, isEdge, "memory graph edges"),
});
