// The "memory" function: one JSON body whose "action" names the operation, answered from the
// caller's own library (memory-contract.md). Tests arm faults per action through the control.
import type { Database } from "./db/database";
import { HttpError, isRecord, json, type StandinResponse } from "./http";
import type { Caller } from "./identity";
import {
  boards,
  entityDetail,
  graph,
  memoryDetail,
  rememberMemory,
  removeOwn,
  requireOwn,
  reveal,
  searchMemories,
  setOwnText,
  type Answer,
} from "./memory-library";
import type { StandinState } from "./state";

type Body = Record<string, unknown>;
type Action = (db: Database, userId: string, body: Body) => Promise<Answer>;

const QUERY_LIMIT = { fallback: 20, max: 50 };
/** Shorter words of a query match too much to count. */
const QUERY_WORD_MIN = 3;

function text(body: Body, name: string): string {
  const value = body[name];
  if (typeof value !== "string") throw new HttpError(400, { error: `"${name}" is required` });
  return value;
}

function nonBlank(value: unknown, name: string): string {
  if (typeof value !== "string" || value.trim() === "") {
    throw new HttpError(400, { error: `"${name}" must not be blank` });
  }
  return value.trim();
}

const optionalText = (body: Body, name: string) =>
  body[name] === undefined || body[name] === null ? undefined : text(body, name);

async function feedback(db: Database, userId: string, body: Body): Promise<Answer> {
  const type = text(body, "feedbackType");
  const memoryId = optionalText(body, "memoryId");
  const entityId = optionalText(body, "entityId");
  if (memoryId !== undefined) {
    if (type === "correct") {
      const correction = isRecord(body.correction) ? body.correction : {};
      const text = nonBlank(correction.searchable_text, "correction");
      await setOwnText(db, userId, "memory", memoryId, text);
    } else if (type === "forget") {
      await removeOwn(db, userId, "memory", memoryId);
    } else {
      await requireOwn(db, userId, "memory", memoryId);
    }
  } else if (entityId !== undefined) {
    await requireOwn(db, userId, "entity", entityId);
  }
  return { ok: true };
}

async function query(db: Database, userId: string, body: Body): Promise<Answer> {
  const words = text(body, "query")
    .split(/\s+/)
    .filter((word) => word.length >= QUERY_WORD_MIN);
  const asked = typeof body.limit === "number" ? Math.trunc(body.limit) : QUERY_LIMIT.fallback;
  const limit = Math.min(Math.max(asked, 1), QUERY_LIMIT.max);
  const memories = await searchMemories(db, userId, words, limit);
  return { memories, answer: null, abstained: memories.length === 0, timeScope: null };
}

async function remember(db: Database, userId: string, body: Body): Promise<Answer> {
  const observed = typeof body.observedAt === "string" ? new Date(body.observedAt) : null;
  const observedAt = observed && !Number.isNaN(observed.getTime()) ? observed.toISOString() : null;
  const id = await rememberMemory(db, userId, nonBlank(body.text, "text"), observedAt);
  return { ok: true, id };
}

async function access(db: Database, userId: string): Promise<Answer> {
  const [row] = await db.admin(
    "SELECT can_use_memory FROM standin.memory_access WHERE user_id = $1",
    [userId],
  );
  return { canUseMemory: row?.can_use_memory === true };
}

/** "route" and "draft" need the service's language model: tests script them per action. */
const ACTIONS: Record<string, Action> = {
  access,
  boards: (db, userId) => boards(db, userId),
  graph: (db, userId) => graph(db, userId),
  get: (db, userId, body) => memoryDetail(db, userId, text(body, "memoryId")),
  entity: (db, userId, body) => entityDetail(db, userId, text(body, "entityId")),
  entity_update: async (db, userId, body) => {
    const name = nonBlank(body.displayName, "displayName");
    await setOwnText(db, userId, "entity", text(body, "entityId"), name);
    return { ok: true };
  },
  entity_delete: async (db, userId, body) => {
    await removeOwn(db, userId, "entity", text(body, "entityId"));
    return { ok: true };
  },
  reveal: (db, userId, body) => reveal(db, userId, text(body, "memoryId")),
  feedback,
  query,
  remember,
};

export async function memoryFunction(
  state: StandinState,
  caller: Caller,
  body: unknown,
  path: string,
): Promise<StandinResponse> {
  if (caller.role !== "authenticated") throw new HttpError(401, { error: "Unauthorized" });
  const request = isRecord(body) ? body : {};
  const action = typeof request.action === "string" ? request.action : undefined;
  const scripted = action && (await state.memoryScripts.respond(action, state.held, path));
  if (scripted) return scripted;
  const run = action !== undefined && Object.hasOwn(ACTIONS, action) ? ACTIONS[action] : undefined;
  if (!action || !run) throw new HttpError(400, { error: `Unknown action: ${String(action)}` });
  const fault = state.memoryFaults.take(action);
  if (fault && !fault.inAnswer) throw new HttpError(fault.status ?? 500, { error: fault.error });
  const answer = await run(state.db, caller.claims.sub, request);
  return json(200, fault ? { ...answer, error: fault.error } : answer);
}
