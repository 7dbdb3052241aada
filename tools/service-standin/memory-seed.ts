// A user's memory library for the "memory" function, seeded by tests: memories with citations
// and protected values, entities, graph edges (one of them dangling) and boards.
import { randomUUID } from "node:crypto";
import type { Database } from "./db/database";

export interface MemorySeed {
  memories: Array<{
    key: string;
    text: string;
    kind?: string;
    confidence?: number;
    observedAt?: string;
    /** Present (an empty text included) for a protected memory. */
    protectedValue?: string;
    citations?: Array<{ noteId: string; start?: number; quote?: string }>;
  }>;
  entities: Array<{
    key: string;
    name: string;
    kind?: string;
    summary?: string;
    protected?: boolean;
  }>;
  /** Ends are "memory:" or "entity:" and a key; a key the seed does not hold leaves it dangling. */
  edges: Array<{
    source: string;
    target: string;
    kind: string;
    label?: string;
    confidence?: number;
  }>;
  boards: Array<{
    key: string;
    kind: string;
    title: string;
    memories: string[];
    itemsSent?: number;
  }>;
}

/** The ids the seeded rows got, by their seed keys. */
export interface SeededMemoryLibrary {
  memories: Record<string, string>;
  entities: Record<string, string>;
}

const atlas = (key: string, text: string, kind: string, confidence: number) => ({
  key,
  text,
  kind,
  confidence,
});

const mentions = (memory: string, entity: string) => ({
  source: `memory:${memory}`,
  target: `entity:${entity}`,
  kind: "mentions",
});

const relation = (source: string, target: string, label: string) => ({
  source: `entity:${source}`,
  target: `entity:${target}`,
  kind: "relation",
  label,
});

/** A library with every shape the pages meet: a topic board holding more than it sends, a
 *  secrets board (one empty value, one plain item), a memory on two boards, entities of several
 *  kinds and an edge whose other end is gone. */
export const DEFAULT_MEMORY_LIBRARY: MemorySeed = {
  entities: [
    { key: "maya", name: "Maya Chen", kind: "person", summary: "Leads the Atlas launch" },
    { key: "lisbon", name: "Lisbon office", kind: "place" },
    { key: "atlas", name: "Project Atlas", kind: "project", summary: "The spring launch" },
    { key: "pricing", name: "Pricing", kind: "topic" },
    { key: "northwind", name: "Northwind Ltd", kind: "organization" },
    { key: "vault", name: "Team vault", kind: "other" },
  ],
  memories: [
    {
      ...atlas("ships", "Atlas ships on 14 March", "commitment", 0.876),
      observedAt: "2025-02-03T09:30:00Z",
      citations: [
        { noteId: "note-standup", start: 120, quote: "we are locking the fourteenth of March" },
        { noteId: "note-planning" },
      ],
    },
    atlas("lead", "Maya leads the Atlas launch", "fact", 0.93),
    atlas("beta", "The Atlas beta opens to Northwind first", "decision", 0.81),
    atlas("review", "Atlas pricing review moves to Thursdays", "decision", 0.7),
    atlas("freeze", "Design freeze for Atlas is 28 February", "commitment", 0.88),
    atlas("event", "The Atlas launch event is in the Lisbon office", "event", 0.66),
    atlas("load", "Load tests for Atlas run every night", "fact", 0.74),
    atlas("docs", "The writing team owns the Atlas support docs", "fact", 0.6),
    atlas("site", "The Atlas site goes live a week before launch", "commitment", 0.58),
    atlas("terms", "Legal signs off the Atlas terms in early March", "commitment", 0.55),
    {
      key: "door",
      text: "Door code of the Lisbon office",
      kind: "instruction",
      protectedValue: "4711#",
    },
    {
      key: "wifi",
      text: "Guest Wi-Fi password",
      kind: "instruction",
      protectedValue: "atlas-guest-25",
    },
    { key: "phrase", text: "Where the recovery phrase is", kind: "fact", protectedValue: "" },
    { key: "vaulted", text: "Passwords are kept in the team vault", kind: "fact", confidence: 0.9 },
    {
      key: "agendas",
      text: "Prefers written agendas before calls",
      kind: "preference",
      confidence: 0.9,
    },
    { key: "pilot", text: "Northwind wants a pilot in Q3", kind: "event", confidence: 0.77 },
  ],
  edges: [
    mentions("ships", "atlas"),
    mentions("lead", "maya"),
    mentions("lead", "atlas"),
    mentions("beta", "atlas"),
    mentions("beta", "northwind"),
    mentions("review", "pricing"),
    mentions("review", "atlas"),
    mentions("event", "lisbon"),
    mentions("door", "lisbon"),
    mentions("vaulted", "vault"),
    mentions("pilot", "northwind"),
    relation("maya", "atlas", "works_on"),
    relation("maya", "lisbon", "based_in"),
    relation("northwind", "atlas", "client_of"),
    relation("atlas", "retired", "replaces"),
  ],
  boards: [
    {
      key: "atlas",
      kind: "topic",
      title: "Project Atlas",
      memories: [
        "ships",
        "lead",
        "beta",
        "review",
        "freeze",
        "event",
        "load",
        "docs",
        "site",
        "terms",
      ],
      itemsSent: 8,
    },
    {
      key: "secrets",
      kind: "secrets",
      title: "Protected",
      memories: ["door", "wifi", "phrase", "vaulted"],
    },
    {
      key: "recent",
      kind: "recent",
      title: "Recently learned",
      memories: ["agendas", "pilot", "lead"],
    },
  ],
};

/** Replaces the user's library by `seed`. */
export function seedMemoryLibrarySync(
  db: Database,
  userId: string,
  seed: MemorySeed = DEFAULT_MEMORY_LIBRARY,
): SeededMemoryLibrary {
  for (const table of ["memory_boards", "memory_edges", "memory_entities", "memory_items"]) {
    db.adminSync(`DELETE FROM standin.${table} WHERE user_id = $1`, [userId]);
  }
  const memories: Record<string, string> = {};
  for (const memory of seed.memories) {
    const [row] = db.adminSync(
      `INSERT INTO standin.memory_items (user_id, memory_kind, searchable_text, protection_mode,
         protected_value, confidence, observed_at)
       VALUES ($1, $2, $3, $4, $5, $6, $7) RETURNING id::text`,
      [
        userId,
        memory.kind ?? null,
        memory.text,
        memory.protectedValue === undefined ? "standard" : "protected",
        memory.protectedValue ?? null,
        memory.confidence ?? null,
        memory.observedAt ?? null,
      ],
    );
    memories[memory.key] = String(row.id);
    for (const citation of memory.citations ?? []) {
      db.adminSync(
        `INSERT INTO standin.memory_citations (memory_id, note_id, transcript_char_start,
           source_quote_redacted) VALUES ($1, $2, $3, $4)`,
        [row.id, citation.noteId, citation.start ?? null, citation.quote ?? null],
      );
    }
  }
  const entities: Record<string, string> = {};
  for (const entity of seed.entities) {
    const [row] = db.adminSync(
      `INSERT INTO standin.memory_entities (user_id, entity_kind, display_name, summary, protected)
       VALUES ($1, $2, $3, $4, $5) RETURNING id::text`,
      [userId, entity.kind ?? null, entity.name, entity.summary ?? null, entity.protected ?? false],
    );
    entities[entity.key] = String(row.id);
  }
  const nodeId = (end: string) => {
    const [kind, key] = end.split(":");
    const ids = kind === "memory" ? memories : entities;
    return `${kind}:${Object.hasOwn(ids, key) ? ids[key] : randomUUID()}`;
  };
  for (const edge of seed.edges) {
    db.adminSync(
      `INSERT INTO standin.memory_edges (user_id, source, target, kind, label, confidence)
       VALUES ($1, $2, $3, $4, $5, $6)`,
      [
        userId,
        nodeId(edge.source),
        nodeId(edge.target),
        edge.kind,
        edge.label ?? null,
        edge.confidence ?? null,
      ],
    );
  }
  for (const board of seed.boards) {
    db.adminSync(
      `INSERT INTO standin.memory_boards (user_id, key, kind, title, items_sent)
       VALUES ($1, $2, $3, $4, $5)`,
      [userId, board.key, board.kind, board.title, board.itemsSent ?? 8],
    );
    for (const key of board.memories) {
      if (!Object.hasOwn(memories, key))
        throw new Error(`Board ${board.key} names no memory ${key}`);
      db.adminSync(
        `INSERT INTO standin.memory_board_items (user_id, board_key, memory_id) VALUES ($1, $2, $3)`,
        [userId, board.key, memories[key]],
      );
    }
  }
  return { memories, entities };
}
