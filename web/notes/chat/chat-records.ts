// The hosted chat records as the pages read them, the context types of the chat page, and the
// reads every chat surface shares.
import { isText, isTextOrNone, objectShape, wellFormedEntries } from "../../platform/record-checks";
import { serviceClient } from "../../platform/service/client";
import type { LabelColor } from "../labels/palette";

export type ChatStatus = "processing" | "idle";
export type ChatMessageStatus = "streaming" | "complete" | "error";

/** A `chats` row as the chat page lists it ("*, notes(title)"). */
export interface ChatEntry {
  id: string;
  user_id: string;
  title: string | null;
  note_id: string | null;
  note_ids: string[] | null;
  label_id: string | null;
  status: ChatStatus;
  model_id: string | null;
  created_at: string;
  updated_at: string;
  notes: { title: string | null } | null;
}

/** A `chat_messages` row selected with "*". */
export interface ChatMessageRow {
  id: string;
  chat_id: string;
  role: string;
  content: string | null;
  created_at: string;
  status: ChatMessageStatus;
  model_id: string | null;
  provider: string | null;
  metadata: Record<string, unknown>;
  usage: Record<string, unknown>;
}

const isMessageRow = objectShape<ChatMessageRow>({
  id: isText,
  role: isText,
  content: isTextOrNone,
  status: isTextOrNone,
});

/** The chat's message rows whose id, role, content and status read; the others are dropped and
 *  logged. */
export const checkedMessageRows = (rows: unknown, chatId: string): ChatMessageRow[] =>
  wellFormedEntries(rows, isMessageRow, `chat_messages of chats ${chatId}`);

export interface ChatContextNote {
  id: string;
  title: string | null;
}

export interface ChatContextLabel {
  id: string;
  name: string;
  color: LabelColor;
  noteCount: number;
}

/** The tab and search of the "Add Context" dialog, kept while the dialog is closed. */
export interface ContextDialogView {
  tab: "my" | "shared" | "labels";
  search: string;
}

export const INITIAL_CONTEXT_DIALOG_VIEW: ContextDialogView = { tab: "my", search: "" };

/** The notes a conversation is about: its `note_ids` when not empty, else its `note_id`. */
export function chatNoteIds(chat: Pick<ChatEntry, "note_id" | "note_ids">): string[] {
  if (chat.note_ids && chat.note_ids.length > 0) return chat.note_ids;
  return chat.note_id ? [chat.note_id] : [];
}

/** The id of a question shown before the service has stored it. */
export const tempUserId = (now: number = Date.now()) => `temp-user-${now}`;

/** The user's default chat model, or undefined (no row, no value, or a failed read). */
export async function readDefaultChatModel(userId: string): Promise<string | undefined> {
  const { data } = await serviceClient
    .from("user_settings")
    .select("chat_model")
    .eq("user_id", userId)
    .maybeSingle();
  const model = (data as { chat_model?: string | null } | null)?.chat_model;
  return model ? model : undefined;
}
