// The client of the hosted function "memory": one call per action, its failures turned into
// errors carrying the service's own text.
import { serviceClient } from "../../platform/service";
import type {
  MemoryBoard,
  MemoryCitation,
  MemoryEntity,
  MemoryGraphData,
  MemoryRecord,
} from "./memory-types";

export const MEMORY_FUNCTION = "memory";
export const MEMORY_REQUEST_FAILED = "memory request failed";

/** Actions whose duration the assistant's logs note. */
const TIMED_ACTIONS = new Set(["draft", "query"]);

export type MemoryRequest = { action: string } & Record<string, unknown>;
type Answer = Record<string, unknown>;

const isRecord = (value: unknown): value is Answer =>
  typeof value === "object" && value !== null && !Array.isArray(value);

const isNonBlankText = (value: unknown): value is string =>
  typeof value === "string" && value.trim() !== "";

/** The JSON body of a refused call, when the failure carries the HTTP answer and it reads. */
async function failureBody(error: unknown): Promise<Answer | null> {
  const context = isRecord(error) ? error.context : undefined;
  if (!isRecord(context) || typeof context.json !== "function") return null;
  try {
    const body: unknown = await (context as unknown as Response).json();
    return isRecord(body) ? body : null;
  } catch {
    return null;
  }
}

/** An answer that reports an error and carries no answer text or memories. */
const isErrorAnswer = (data: unknown): data is Answer & { error: unknown } =>
  isRecord(data) && Boolean(data.error) && data.text == null && !("memories" in data);

/** Calls the "memory" function with `body`; answers its JSON answer or throws the failure. */
export async function invokeMemory<T = Answer>(body: MemoryRequest): Promise<T> {
  const action = typeof body.action === "string" ? body.action : "?";
  const started = performance.now();
  try {
    const { data, error } = await serviceClient.functions.invoke(MEMORY_FUNCTION, { body });
    if (isErrorAnswer(data)) throw new Error(String(data.error));
    if (error) {
      let message =
        isRecord(error) && isNonBlankText(error.message) ? error.message : MEMORY_REQUEST_FAILED;
      const answer = await failureBody(error);
      // The service's fallback: a failed call that still holds an answer text counts as one.
      if (answer && isNonBlankText(answer.text)) return answer as T;
      if (answer?.error) message = String(answer.error);
      throw new Error(message);
    }
    return data as T;
  } finally {
    if (TIMED_ACTIONS.has(action)) {
      console.log(`[Brimwatch] memory.${action} ${Math.round(performance.now() - started)}ms`);
    }
  }
}

/** The fields without the ones whose value is null or absent. */
function present(fields: object): Record<string, unknown> {
  return Object.fromEntries(Object.entries(fields).filter(([, value]) => value != null));
}

export interface BoardsAnswer {
  boxes?: MemoryBoard[];
}

export interface QueryContext {
  now?: string | Date;
  timezone?: string | null;
}

export interface QueryAnswer {
  memories?: MemoryRecord[];
  answer?: string | null;
  abstained?: boolean;
  timeScope?: { label: string; widened: boolean } | null;
}

export interface GetAnswer {
  memory?: MemoryRecord | null;
  citations?: MemoryCitation[] | null;
  error?: string | null;
}

export interface EntityAnswer {
  entity?: MemoryEntity | null;
  memories?: MemoryRecord[] | null;
  citations?: MemoryCitation[] | null;
  error?: string | null;
}

export interface ErrorAnswer {
  error?: string | null;
}

export interface RevealAnswer extends ErrorAnswer {
  value?: string | null;
}

export interface RouteRequest {
  hint?: string | null;
  app?: string | null;
  windowTitle?: string | null;
  thread?: string | null;
  hasFocusedField?: boolean | null;
  fieldText?: string | null;
}

export interface RouteAnswer {
  intent?: string;
  confidence?: number;
  subintent?: string | null;
  memoryQuery?: string | null;
  appName?: string | null;
  source?: string | null;
}

export interface DraftRequest {
  kind?: string;
  task?: string | null;
  app?: string | null;
  windowTitle?: string | null;
  url?: string | null;
  focusedName?: string | null;
  thread?: string | null;
  hint?: string | null;
  fieldText?: string | null;
  selectedText?: string | null;
  hasFocusedField?: boolean | null;
  history?: unknown[] | null;
}

export interface DraftAnswer extends Answer {
  text?: string;
  clarify?: string | null;
  task?: string | null;
  promptSystem?: string;
  promptUser?: string;
}

function queryContext(context: QueryContext) {
  const now = context.now ?? new Date();
  return {
    now: typeof now === "string" ? now : now.toISOString(),
    timezone: context.timezone ?? Intl.DateTimeFormat().resolvedOptions().timeZone ?? null,
  };
}

/** One method per action of the "memory" function. */
export const memoryApi = {
  boards: () => invokeMemory<BoardsAnswer>({ action: "boards" }),

  graph: () => invokeMemory<MemoryGraphData>({ action: "graph" }),

  query: (query: string, limit = 20, context?: QueryContext) =>
    invokeMemory<QueryAnswer>({
      action: "query",
      query,
      limit,
      ...(context ? { context: queryContext(context) } : {}),
    }),

  get: (memoryId: string) => invokeMemory<GetAnswer>({ action: "get", memoryId }),

  entity: (entityId: string) => invokeMemory<EntityAnswer>({ action: "entity", entityId }),

  updateEntity: (entityId: string, displayName: string) =>
    invokeMemory<ErrorAnswer>({ action: "entity_update", entityId, displayName }),

  deleteEntity: (entityId: string) =>
    invokeMemory<ErrorAnswer>({ action: "entity_delete", entityId }),

  reveal: (memoryId: string) => invokeMemory<RevealAnswer>({ action: "reveal", memoryId }),

  route: (request: RouteRequest) =>
    invokeMemory<RouteAnswer>({ action: "route", ...present(request) }),

  remember: (text: string, batchId: string, eventId: string, observedAt?: string) =>
    invokeMemory<ErrorAnswer>({
      action: "remember",
      ...present({ text, batchId, eventId, observedAt }),
    }),

  draft: ({ kind = "reply", history, ...fields }: DraftRequest) =>
    invokeMemory<DraftAnswer>({
      action: "draft",
      kind,
      ...present({ ...fields }),
      ...(history && history.length > 0 ? { history } : {}),
    }),

  feedback: async (
    type: string,
    memoryId?: string | null,
    entityId?: string | null,
    correctionText?: string | null,
  ): Promise<void> => {
    const targetType = memoryId != null ? "memory_item" : entityId != null ? "entity" : "feed_card";
    await invokeMemory({
      action: "feedback",
      feedbackType: type,
      targetType,
      ...present({ memoryId, entityId }),
      ...(correctionText != null
        ? { correction: { searchable_text: correctionText, is_redacted: true } }
        : {}),
    });
  },
};

export type MemoryApi = typeof memoryApi;

/** The message of a thrown failure, or null when it has none. */
export function failureMessage(error: unknown): string | null {
  const message = error instanceof Error ? error.message : isRecord(error) ? error.message : null;
  return isNonBlankText(message) ? message : null;
}
