// The "chat" function: a reply streamed as server-sent event blocks ("meta", "delta", then "done"
// or "error"). It checks the scope (the caller's notes or notes shared with the caller's address,
// the caller's label), makes the chat when the request names none, stores the question and the
// answer as the caller and moves the chat's status "processing" -> "idle". What it writes and how
// the body is cut into chunks follow the test's script (`control.scriptChat`), else the defaults.
import { setTimeout as sleep } from "node:timers/promises";
import { HttpError, isRecord, json, type StandinResponse } from "./http";
import { asDatabaseCaller, callerId, type Caller } from "./identity";
import type { StandinState } from "./state";

export interface ChatScript {
  /** The answer's text; split into deltas of `deltaSize` characters unless `deltas` are given. */
  reply?: string;
  deltas?: string[];
  deltaSize?: number;
  /** The title of a chat the request makes (default: the question's first 40 characters). */
  title?: string;
  /** Between blocks (default "\n\n"). */
  separator?: "\n\n" | "\r\n\r\n" | "\r\n\n";
  /** Byte offsets at which the body is cut into chunks; without them, one chunk per block. */
  cuts?: number[];
  /** Wait before each chunk. */
  chunkDelayMs?: number;
  /** How the stream ends: "done", an "error" event with `errorMessage`, or nothing ("none"). */
  ending?: "done" | "error" | "none";
  errorMessage?: string;
  /** Answer this failure status instead of a stream; nothing is stored. */
  status?: number;
  /** How many requests take this script (default: every one). */
  times?: number;
}

export class ChatScripts {
  private queue: Array<ChatScript & { times: number }> = [];

  add(script: ChatScript): void {
    this.queue.push({ ...script, times: script.times ?? Number.POSITIVE_INFINITY });
  }

  take(): ChatScript {
    const script = this.queue[0];
    if (!script) return {};
    script.times -= 1;
    if (script.times <= 0) this.queue.shift();
    return script;
  }

  clear(): void {
    this.queue = [];
  }
}

interface ChatRequest {
  chatId?: string;
  message: string;
  labelId?: string;
  noteIds?: string[];
  modelId?: string;
}

const refuse = (status: number, error: string) => new HttpError(status, { error });

function readRequest(body: unknown): ChatRequest {
  if (!isRecord(body)) throw refuse(400, "Body must be a JSON object");
  const { chatId, message, labelId, noteIds, modelId } = body;
  if (typeof message !== "string" || message.trim() === "") throw refuse(400, "message required");
  const optionalText = (value: unknown, name: string) => {
    if (value === undefined) return undefined;
    if (typeof value !== "string" || value === "") throw refuse(400, `${name} must be text`);
    return value;
  };
  if (
    noteIds !== undefined &&
    (!Array.isArray(noteIds) || !noteIds.every((id) => typeof id === "string"))
  ) {
    throw refuse(400, "noteIds must be a list of ids");
  }
  return {
    chatId: optionalText(chatId, "chatId"),
    message,
    labelId: optionalText(labelId, "labelId"),
    noteIds: noteIds as string[] | undefined,
    modelId: optionalText(modelId, "modelId"),
  };
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;

/** Statements run as the caller, so that the tables' own rules decide what it reaches. */
async function asCaller(state: StandinState, caller: Caller, text: string, values: unknown[]) {
  const result = await state.db.run({
    ...asDatabaseCaller(caller),
    statements: [{ text, values }],
  });
  return result.rows[0];
}

/** 403 unless every note is the caller's or shared with the caller's address, and the label is
 *  the caller's; 404 for a chat the caller does not own. */
async function checkScope(state: StandinState, caller: Caller, request: ChatRequest) {
  const ids = [request.chatId, request.labelId, ...(request.noteIds ?? [])];
  if (ids.some((id) => id !== undefined && !UUID.test(id))) throw refuse(403, "Forbidden");
  if (request.chatId) {
    const chats = await asCaller(state, caller, "SELECT id FROM public.chats WHERE id = $1", [
      request.chatId,
    ]);
    if (chats.length === 0) throw refuse(404, "Chat not found");
  }
  if (request.labelId) {
    const labels = await asCaller(state, caller, "SELECT id FROM public.labels WHERE id = $1", [
      request.labelId,
    ]);
    if (labels.length === 0) throw refuse(403, "Forbidden");
  } else if (request.noteIds && request.noteIds.length > 0) {
    const wanted = [...new Set(request.noteIds)];
    const reachable = await asCaller(
      state,
      caller,
      `SELECT n.id FROM public.notes n WHERE n.id = ANY($1::uuid[])
         AND (n.user_id = auth.uid() OR EXISTS (
           SELECT 1 FROM public.note_shares s
           WHERE s.note_id = n.id AND public.caller_verified_email() = ANY (s.invited_emails)))`,
      [wanted],
    );
    if (reachable.length !== wanted.length) throw refuse(403, "Forbidden");
  }
}

/** The requested model when it is an enabled chat model, else the first one ("auto"). */
async function pickModel(state: StandinState, modelId: string | undefined) {
  const [found] = await state.db.admin(
    `SELECT id, provider FROM public.llm_models WHERE enabled AND 'chat' = ANY (use_cases)
     ORDER BY coalesce(id = $1, false) DESC, sort_order LIMIT 1`,
    [modelId ?? null],
  );
  return found
    ? { id: String(found.id), provider: String(found.provider) }
    : { id: "auto", provider: "standin" };
}

function defaultReply(message: string): string {
  return `**Answer** to: ${message}\n\n- First point\n- Second point with \`code\`\n\nDone.`;
}

function pieces(script: ChatScript, message: string): string[] {
  if (script.deltas) return script.deltas;
  const reply = script.reply ?? defaultReply(message);
  const size = Math.max(1, script.deltaSize ?? 12);
  const chars = [...reply];
  const out: string[] = [];
  for (let at = 0; at < chars.length; at += size) out.push(chars.slice(at, at + size).join(""));
  return out;
}

const block = (event: string, data: unknown) => `event: ${event}\ndata: ${JSON.stringify(data)}`;

/** The body cut at the byte offsets (sorted, inside the body), or one chunk per block. */
function chunksOf(blocks: string[], separator: string, cuts: number[] | undefined): Buffer[] {
  if (!cuts) return blocks.map((text) => Buffer.from(text + separator, "utf8"));
  const body = Buffer.from(blocks.map((text) => text + separator).join(""), "utf8");
  const points = [...new Set(cuts.filter((cut) => cut > 0 && cut < body.length))].sort(
    (a, b) => a - b,
  );
  const edges = [0, ...points, body.length];
  return edges.slice(1).map((end, index) => body.subarray(edges[index], end));
}

interface StoredTurn {
  chatId: string;
  messageId: string;
  title: string | null;
}

async function storeTurn(
  state: StandinState,
  caller: Caller,
  request: ChatRequest,
  script: ChatScript,
  model: { id: string; provider: string },
): Promise<StoredTurn> {
  const noteIds = request.labelId ? null : request.noteIds?.length ? request.noteIds : null;
  const title = script.title ?? request.message.trim().slice(0, 40);
  const [chat] = request.chatId
    ? await asCaller(
        state,
        caller,
        `UPDATE public.chats SET status = 'processing', updated_at = now(), model_id = $2
         WHERE id = $1 RETURNING id::text, title`,
        [request.chatId, model.id],
      )
    : await asCaller(
        state,
        caller,
        `INSERT INTO public.chats (title, note_id, note_ids, label_id, status, model_id)
         VALUES ($1, $2, $3::uuid[], $4, 'processing', $5) RETURNING id::text, title`,
        [
          title,
          noteIds?.length === 1 ? noteIds[0] : null,
          noteIds,
          request.labelId ?? null,
          model.id,
        ],
      );
  const chatId = String(chat.id);
  const messages = await state.db.run({
    ...asDatabaseCaller(caller),
    statements: [
      {
        text: `INSERT INTO public.chat_messages (chat_id, role, content) VALUES ($1, 'user', $2)`,
        values: [chatId, request.message],
      },
      {
        text: `INSERT INTO public.chat_messages (chat_id, role, content, status, model_id, provider)
               VALUES ($1, 'assistant', '', 'streaming', $2, $3) RETURNING id::text`,
        values: [chatId, model.id, model.provider],
      },
    ],
  });
  return {
    chatId,
    messageId: String(messages.rows[1][0].id),
    title: request.chatId ? null : (chat.title as string | null),
  };
}

async function finishTurn(
  state: StandinState,
  caller: Caller,
  turn: StoredTurn,
  content: string,
  status: "complete" | "error",
) {
  await state.db.run({
    ...asDatabaseCaller(caller),
    statements: [
      {
        text: `UPDATE public.chat_messages SET content = $2, status = $3 WHERE id = $1`,
        values: [turn.messageId, content, status],
      },
      {
        text: `UPDATE public.chats SET status = 'idle', updated_at = now() WHERE id = $1`,
        values: [turn.chatId],
      },
    ],
  });
}

export async function chatFunction(
  state: StandinState,
  caller: Caller,
  body: unknown,
): Promise<StandinResponse> {
  if (callerId(caller) === null) throw refuse(401, "Unauthorized");
  const request = readRequest(body);
  await checkScope(state, caller, request);
  const script = state.chatScripts.take();
  if (script.status !== undefined) return json(script.status, { error: "Chat failed" });
  const model = await pickModel(state, request.modelId);
  const turn = await storeTurn(state, caller, request, script, model);
  const deltas = pieces(script, request.message);
  const ending = script.ending ?? "done";
  const meta = block("meta", {
    chatId: turn.chatId,
    messageId: turn.messageId,
    ...(turn.title === null ? {} : { title: turn.title }),
    model,
  });
  const blocks = [meta, ...deltas.map((text) => block("delta", { text }))];
  const chunks = chunksOf(blocks, script.separator ?? "\n\n", script.cuts);
  const finalBlock =
    ending === "done"
      ? block("done", { messageId: turn.messageId })
      : ending === "error"
        ? block("error", { message: script.errorMessage ?? "" })
        : undefined;
  async function* stream(): AsyncGenerator<Buffer> {
    let sent = 0;
    try {
      for (const chunk of chunks) {
        if (script.chunkDelayMs) await sleep(script.chunkDelayMs);
        yield chunk;
        sent += 1;
      }
    } finally {
      // The answer is stored before its end is announced, so a reader after "done" finds it; a
      // reader that went away leaves the answer stored as failed and the chat idle.
      const whole = sent === chunks.length;
      await finishTurn(
        state,
        caller,
        turn,
        deltas.join(""),
        whole && ending === "done" ? "complete" : "error",
      );
    }
    if (finalBlock) yield Buffer.from(finalBlock + (script.separator ?? "\n\n"), "utf8");
  }
  return {
    status: 200,
    headers: { "Content-Type": "text/event-stream", "Cache-Control": "no-cache" },
    stream: stream(),
  };
}
