// Pure rules of the chat page's message list: the realtime reconciliation, the derived marks and
// the messages the page makes itself.
import { tempUserId, type ChatMessageRow } from "./chat-records";

const isTemp = (message: ChatMessageRow) => message.id.startsWith("temp-");

/** A stored row arriving by realtime, merged into the list without showing anything twice. */
export function reconcileInsertedMessage(
  list: readonly ChatMessageRow[],
  row: ChatMessageRow,
): ChatMessageRow[] {
  if (list.some((message) => message.id === row.id)) return [...list];
  if (row.role === "user") {
    const known = list.some(
      (message) => isTemp(message) && message.role === "user" && message.content === row.content,
    );
    return known ? [...list] : [...list, row];
  }
  const index = list.findIndex(
    (message) => isTemp(message) && message.role === row.role && message.content === row.content,
  );
  if (index < 0) return [...list, row];
  return list.map((message, at) => (at === index ? row : message));
}

export function pendingQuestion(content: string, chatId: string | undefined): ChatMessageRow {
  return {
    id: tempUserId(),
    chat_id: chatId ?? "",
    role: "user",
    content,
    created_at: new Date().toISOString(),
    status: "complete",
    model_id: null,
    provider: null,
    metadata: {},
    usage: {},
  };
}

export function answerPlaceholder(
  messageId: string,
  chatId: string,
  model: { id: string; provider: string } | undefined,
): ChatMessageRow {
  return {
    id: messageId,
    chat_id: chatId,
    role: "assistant",
    content: "",
    created_at: new Date().toISOString(),
    status: "streaming",
    model_id: model?.id ?? null,
    provider: model?.provider ?? null,
    metadata: {},
    usage: {},
  };
}

export const isStreamingMessage = (message: ChatMessageRow, activeAnswer: string | undefined) =>
  message.id === activeAnswer || message.status === "streaming";

/** The answer being written: the first answer that is the active one or still streaming. */
export function currentAnswer(
  list: readonly ChatMessageRow[],
  activeAnswer: string | undefined,
): ChatMessageRow | undefined {
  return list.find(
    (message) => message.role === "assistant" && isStreamingMessage(message, activeAnswer),
  );
}

export function showsThinking(
  list: readonly ChatMessageRow[],
  activeAnswer: string | undefined,
  busy: boolean,
): boolean {
  if (!busy) return false;
  const answer = currentAnswer(list, activeAnswer);
  return !answer || (answer.content ?? "").trim() === "";
}
