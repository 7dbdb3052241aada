// The one client of the hosted "chat" function: sends a question and hands the streamed reply's
// event blocks ("meta", "delta", "done", "error") to the caller's handlers as they arrive.
import { serviceClient } from "../../platform/service/client";
import { SERVICE_URL } from "../../platform/service/settings";

export interface ChatStreamRequest {
  chatId?: string;
  message: string;
  labelId?: string;
  noteIds?: readonly string[];
  modelId?: string;
  signal?: AbortSignal;
}

export interface ChatStreamMeta {
  chatId: string;
  messageId: string;
  title?: string;
  model?: { id: string; provider: string };
}

export interface ChatStreamHandlers {
  onMeta?: (meta: ChatStreamMeta) => void;
  onDelta?: (text: string) => void;
  onDone?: (data: unknown) => void;
  onError?: (error: Error) => void;
}

/** How a call ended: its "done", a failure reported through `onError`, an abort of the request's
 *  signal (nothing reported), or a body that ended without "done" or "error" (nothing reported;
 *  callers end the turn as failed). */
export type ChatStreamOutcome = "done" | "error" | "aborted" | "ended";

/** The platform's IANA time-zone name, or "UTC". */
export function resolveTimeZone(): string {
  try {
    const zone = Intl.DateTimeFormat().resolvedOptions().timeZone;
    return zone ? zone : "UTC";
  } catch {
    return "UTC";
  }
}

const asError = (value: unknown): Error =>
  value instanceof Error ? value : new Error(String(value));

/** The request body, keys in the order the function reads them, absent values left out. */
export function chatRequestBody(request: ChatStreamRequest): Record<string, unknown> {
  const body: Record<string, unknown> = {};
  if (request.chatId) body.chatId = request.chatId;
  body.message = request.message;
  body.timezone = resolveTimeZone();
  if (request.labelId) body.labelId = request.labelId;
  else if (request.noteIds && request.noteIds.length > 0) body.noteIds = [...request.noteIds];
  if (request.modelId) body.modelId = request.modelId;
  return body;
}

type EventKind = "meta" | "delta" | "done" | "error";

/** Parses one block and calls at most one handler; answers which event it handled, if any. */
export function parseChatStreamEvent(
  block: string,
  handlers: ChatStreamHandlers,
): EventKind | undefined {
  const lines = block.split(/\r?\n/);
  const eventLine = lines.find((line) => line.startsWith("event:"));
  const event = eventLine?.slice("event:".length).trim();
  const dataLines = lines
    .filter((line) => line.startsWith("data:"))
    .map((line) => line.slice("data:".length).replace(/^ /, ""));
  if (dataLines.length === 0) return undefined;
  let data: unknown;
  try {
    data = JSON.parse(dataLines.join("\n"));
  } catch {
    return undefined;
  }
  const record = (typeof data === "object" && data !== null ? data : {}) as Record<string, unknown>;
  switch (event) {
    case "meta":
      handlers.onMeta?.(data as ChatStreamMeta);
      return "meta";
    case "delta":
      if (typeof record.text !== "string") return undefined;
      handlers.onDelta?.(record.text);
      return "delta";
    case "done":
      handlers.onDone?.(data);
      return "done";
    case "error": {
      const message = typeof record.message === "string" ? record.message : "";
      handlers.onError?.(new Error(message || "stream error"));
      return "error";
    }
    default:
      return undefined;
  }
}

/** A blank line: two line ends in a row, each "\n" or "\r\n". */
const SEPARATOR = /\r?\n\r?\n/;

/** Cuts the complete blocks off the buffer; answers them and what stays for the next chunk (a
 *  block or a separator cut short waits there for the rest). */
export function takeBlocks(buffer: string): { blocks: string[]; rest: string } {
  const blocks: string[] = [];
  let rest = buffer;
  for (;;) {
    const match = SEPARATOR.exec(rest);
    if (!match) return { blocks, rest };
    blocks.push(rest.slice(0, match.index));
    rest = rest.slice(match.index + match[0].length);
  }
}

async function failureText(response: Response): Promise<string> {
  let text = "";
  try {
    text = await response.text();
  } catch {
    text = "";
  }
  return `Chat request failed (${response.status}): ${text || response.statusText}`;
}

/** Sends one message and streams the reply into the handlers. Never rejects; a turn ends at its
 *  first "done" or "error", and no handler runs after the call has resolved. */
export async function streamChat(
  request: ChatStreamRequest,
  handlers: ChatStreamHandlers,
): Promise<ChatStreamOutcome> {
  const fail = (error: unknown): ChatStreamOutcome => {
    handlers.onError?.(asError(error));
    return "error";
  };
  const { data } = await serviceClient.auth.getSession();
  const token = data.session?.access_token;
  if (!token) return fail(new Error("Not authenticated"));
  let response: Response;
  try {
    response = await fetch(`${SERVICE_URL}/functions/v1/chat`, {
      method: "POST",
      headers: {
        "Content-Type": "application/json",
        "Authorization": `Bearer ${token}`,
        "Accept": "text/event-stream",
      },
      body: JSON.stringify(chatRequestBody(request)),
      signal: request.signal,
    });
  } catch (error) {
    return fail(error);
  }
  if (!response.ok) return fail(new Error(await failureText(response)));
  if (!response.body) return fail(new Error("Server did not return a streaming body"));
  const reader = response.body.getReader();
  const decoder = new TextDecoder("utf-8");
  let buffer = "";
  const handle = (block: string): ChatStreamOutcome | undefined => {
    const kind = parseChatStreamEvent(block, handlers);
    return kind === "done" || kind === "error" ? kind : undefined;
  };
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      const taken = takeBlocks(buffer + decoder.decode(value, { stream: true }));
      buffer = taken.rest;
      for (const block of taken.blocks) {
        const end = handle(block);
        if (end) {
          await reader.cancel().catch(() => undefined);
          return end;
        }
      }
    }
    buffer += decoder.decode();
    const last = buffer.length > 0 ? handle(buffer) : undefined;
    return last ?? "ended";
  } catch (error) {
    if (request.signal?.aborted) return "aborted";
    return fail(error);
  } finally {
    reader.releaseLock();
  }
}
