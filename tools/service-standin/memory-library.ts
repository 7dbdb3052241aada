// The memory library's reads and writes, always within one user's library. Each answers the
// action's JSON answer; an id that is not the caller's answers 404 with an error text.
import type { Database } from "./db/database";
import { HttpError } from "./http";

export const MEMORY_NOT_FOUND = "Memory not found";
export const ENTITY_NOT_FOUND = "Entity not found";

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

export type Answer = Record<string, unknown>;

/** The id when it could name a row; anything else names none of the caller's. */
function knownId(id: string, notFound: string): string {
  if (!UUID.test(id)) throw new HttpError(404, { error: notFound });
  return id;
}

async function one(db: Database, text: string, values: unknown[]): Promise<Answer | undefined> {
  const [row] = await db.admin(text, values);
  return row;
}

export async function boards(db: Database, userId: string): Promise<Answer> {
  const row = await one(
    db,
    `SELECT coalesce(json_agg(json_build_object(
       'key', b.key, 'kind', b.kind, 'title', b.title, 'total', counted.total,
       'items', (SELECT coalesce(json_agg(standin.memory_json(m) ORDER BY sent.position), '[]')
                 FROM (SELECT bi.memory_id, bi.position FROM standin.memory_board_items bi
                       WHERE bi.user_id = b.user_id AND bi.board_key = b.key
                       ORDER BY bi.position LIMIT b.items_sent) sent
                 JOIN standin.memory_items m ON m.id = sent.memory_id)
     ) ORDER BY b.position), '[]') AS boxes
     FROM standin.memory_boards b
     CROSS JOIN LATERAL (SELECT count(*) AS total FROM standin.memory_board_items bi
                         WHERE bi.user_id = b.user_id AND bi.board_key = b.key) counted
     WHERE b.user_id = $1 AND counted.total > 0`,
    [userId],
  );
  return { boxes: row?.boxes ?? [] };
}

export async function graph(db: Database, userId: string): Promise<Answer> {
  const row = await one(
    db,
    `SELECT
       (SELECT coalesce(json_agg(n.node ORDER BY n.sort, n.position), '[]') FROM (
          SELECT 0 AS sort, e.position, json_build_object(
            'id', 'entity:' || e.id, 'ref_id', e.id, 'kind', 'entity',
            'entity_kind', e.entity_kind, 'memory_kind', NULL, 'label', e.display_name,
            'summary', e.summary, 'confidence', NULL, 'protected', e.protected) AS node
          FROM standin.memory_entities e WHERE e.user_id = $1
          UNION ALL
          SELECT 1, m.position, json_build_object(
            'id', 'memory:' || m.id, 'ref_id', m.id, 'kind', 'memory',
            'entity_kind', NULL, 'memory_kind', m.memory_kind, 'label', m.searchable_text,
            'summary', NULL, 'confidence', m.confidence,
            'protected', m.protection_mode = 'protected')
          FROM standin.memory_items m WHERE m.user_id = $1) n) AS nodes,
       (SELECT coalesce(json_agg(json_build_object(
          'id', g.id, 'source', g.source, 'target', g.target, 'kind', g.kind,
          'label', g.label, 'confidence', g.confidence) ORDER BY g.position), '[]')
        FROM standin.memory_edges g WHERE g.user_id = $1) AS edges`,
    [userId],
  );
  return { nodes: row?.nodes ?? [], edges: row?.edges ?? [] };
}

export async function memoryDetail(db: Database, userId: string, id: string): Promise<Answer> {
  const row = await one(
    db,
    `SELECT standin.memory_json(m) AS memory, standin.memory_citations_json(ARRAY[m.id]) AS citations
     FROM standin.memory_items m WHERE m.id = $1 AND m.user_id = $2`,
    [knownId(id, MEMORY_NOT_FOUND), userId],
  );
  if (!row) throw new HttpError(404, { error: MEMORY_NOT_FOUND });
  return { memory: row.memory, citations: row.citations };
}

export async function entityDetail(db: Database, userId: string, id: string): Promise<Answer> {
  const row = await one(
    db,
    `WITH e AS (SELECT * FROM standin.memory_entities WHERE id = $1 AND user_id = $2),
     linked AS (
       SELECT CASE WHEN g.source = 'entity:' || e.id THEN g.target ELSE g.source END AS node
       FROM standin.memory_edges g, e
       WHERE g.user_id = e.user_id AND 'entity:' || e.id IN (g.source, g.target)),
     linked_memories AS (
       SELECT m.id FROM standin.memory_items m, e
       WHERE m.user_id = e.user_id AND 'memory:' || m.id IN (SELECT node FROM linked))
     SELECT json_build_object('id', e.id, 'entity_kind', e.entity_kind,
              'display_name', e.display_name, 'summary', e.summary) AS entity,
            (SELECT coalesce(json_agg(standin.memory_json(m) ORDER BY m.position), '[]')
             FROM standin.memory_items m WHERE m.id IN (SELECT id FROM linked_memories)) AS memories,
            standin.memory_citations_json(ARRAY(SELECT id FROM linked_memories)) AS citations
     FROM e`,
    [knownId(id, ENTITY_NOT_FOUND), userId],
  );
  if (!row) throw new HttpError(404, { error: ENTITY_NOT_FOUND });
  return { entity: row.entity, memories: row.memories, citations: row.citations };
}

const OWNED = {
  memory: {
    table: "standin.memory_items",
    node: "memory:",
    text: "searchable_text",
    notFound: MEMORY_NOT_FOUND,
  },
  entity: {
    table: "standin.memory_entities",
    node: "entity:",
    text: "display_name",
    notFound: ENTITY_NOT_FOUND,
  },
} as const;

export type Owned = keyof typeof OWNED;

/** Fails with 404 unless the caller's library holds that memory or entity. */
export async function requireOwn(db: Database, userId: string, kind: Owned, id: string) {
  const { table, notFound } = OWNED[kind];
  const row = await one(db, `SELECT 1 FROM ${table} WHERE id = $1 AND user_id = $2`, [
    knownId(id, notFound),
    userId,
  ]);
  if (!row) throw new HttpError(404, { error: notFound });
}

/** Replaces a memory's text or an entity's name. */
export async function setOwnText(
  db: Database,
  userId: string,
  kind: Owned,
  id: string,
  text: string,
): Promise<void> {
  const { table, text: column, notFound } = OWNED[kind];
  const row = await one(
    db,
    `UPDATE ${table} SET ${column} = $3 WHERE id = $1 AND user_id = $2 RETURNING id`,
    [knownId(id, notFound), userId, text],
  );
  if (!row) throw new HttpError(404, { error: notFound });
}

/** Removes a memory or an entity with every edge from or to its node, in one statement. A
 *  memory's board places and citations go with it. */
export async function removeOwn(
  db: Database,
  userId: string,
  kind: Owned,
  id: string,
): Promise<void> {
  const { table, node, notFound } = OWNED[kind];
  const row = await one(
    db,
    `WITH gone AS (DELETE FROM ${table} WHERE id = $1 AND user_id = $2 RETURNING id),
     edges AS (DELETE FROM standin.memory_edges g USING gone
               WHERE g.user_id = $2 AND $3 || gone.id IN (g.source, g.target) RETURNING 1)
     SELECT count(*)::int AS removed FROM gone`,
    [knownId(id, notFound), userId, node],
  );
  if (row?.removed !== 1) throw new HttpError(404, { error: notFound });
}

export async function reveal(db: Database, userId: string, id: string): Promise<Answer> {
  const row = await one(
    db,
    `SELECT protection_mode, protected_value FROM standin.memory_items
     WHERE id = $1 AND user_id = $2`,
    [knownId(id, MEMORY_NOT_FOUND), userId],
  );
  if (!row) throw new HttpError(404, { error: MEMORY_NOT_FOUND });
  if (row.protection_mode !== "protected") {
    throw new HttpError(400, { error: "This memory holds no protected value" });
  }
  return { value: row.protected_value ?? "" };
}

/** The memories whose text holds any of the words, oldest first, at most `limit`. */
export async function searchMemories(
  db: Database,
  userId: string,
  words: string[],
  limit: number,
): Promise<unknown[]> {
  if (words.length === 0) return [];
  const patterns = words.map((word) => `%${word.replace(/[\\%_]/g, "\\$&")}%`);
  const row = await one(
    db,
    `SELECT coalesce(json_agg(standin.memory_json(m) ORDER BY m.position), '[]') AS memories
     FROM standin.memory_items m
     WHERE m.id IN (SELECT id FROM standin.memory_items
                    WHERE user_id = $1 AND searchable_text ILIKE ANY ($2)
                    ORDER BY position LIMIT $3)`,
    [userId, patterns, limit],
  );
  return (row?.memories as unknown[]) ?? [];
}

export async function rememberMemory(
  db: Database,
  userId: string,
  text: string,
  observedAt: string | null,
): Promise<string> {
  const row = await one(
    db,
    `INSERT INTO standin.memory_items (user_id, searchable_text, observed_at)
     VALUES ($1, $2, $3) RETURNING id::text`,
    [userId, text, observedAt],
  );
  return String(row?.id);
}
