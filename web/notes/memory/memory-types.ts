// The memory library's records as the pages read them from the "memory" function.

/** A memory in summary form, as a board lists it. */
export interface MemoryBoardItem {
  id: string;
  searchable_text: string;
  /** "protected" marks a memory holding a protected value. */
  protection_mode?: string | null;
}

export interface MemoryBoard {
  key: string;
  /** "secrets", "topic" or another kind. */
  kind: string;
  title: string;
  /** Memories the board holds at the service; may exceed the items sent. */
  total: number;
  items: MemoryBoardItem[];
}

export type MemoryNodeKind = "entity" | "memory";

export interface MemoryGraphNode {
  /** The kind, a colon and `ref_id`: "memory:…" or "entity:…". */
  id: string;
  ref_id: string;
  kind: MemoryNodeKind;
  entity_kind?: string | null;
  memory_kind?: string | null;
  label: string;
  summary?: string | null;
  confidence?: number | null;
  protected?: boolean;
}

export interface MemoryGraphEdge {
  id: string;
  source: string;
  target: string;
  /** "relation" or another kind for the links between memories and entities. */
  kind: string;
  /** Words joined by underscores. */
  label?: string | null;
  confidence?: number | null;
}

export interface MemoryGraphData {
  nodes: MemoryGraphNode[];
  edges: MemoryGraphEdge[];
  error?: string | null;
}

export interface MemoryRecord extends MemoryBoardItem {
  memory_kind?: string | null;
  confidence?: number | null;
  observed_at?: string | null;
}

export interface MemoryCitation {
  memory_item_id: string;
  note_id: string;
  transcript_char_start?: number | null;
  source_quote_redacted?: string | null;
}

export interface MemoryEntity {
  id?: string;
  entity_kind?: string | null;
  display_name: string;
  summary?: string | null;
}

/** A memory's detail as the store keeps it. */
export interface MemoryDetailEntry {
  memory: MemoryRecord;
  citations: MemoryCitation[];
  /** When it was fetched, in milliseconds since the epoch. */
  fetchedAt: number;
}

/** What the drawer is opened for. */
export interface DrawerTarget {
  kind: MemoryNodeKind;
  id: string;
}

export const PROTECTED = "protected";

export const isProtected = (item: { protection_mode?: string | null }) =>
  item.protection_mode === PROTECTED;
