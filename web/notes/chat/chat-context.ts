// Reads behind the chat page's context: a chat's stored context, a note by id, the start view's
// recent notes and the labels offered with their note counts.
import { serviceClient } from "../../platform/service/client";
import { labelService } from "../labels/label-service";
import { normalizeLabelColor } from "../labels/palette";
import { chatNoteIds, type ChatContextLabel, type ChatContextNote } from "./chat-records";

export interface ChatContext {
  notes: ChatContextNote[];
  label: ChatContextLabel | undefined;
}

const NO_CONTEXT: ChatContext = { notes: [], label: undefined };

/** Every label with its note count (labels without notes too); empty when listing fails. */
export async function labelsWithCounts(): Promise<ChatContextLabel[]> {
  try {
    const labels = await labelService.list();
    const counts = await labelService.noteCountsForLabels(labels.map((label) => label.id));
    return labels.map((label) => ({
      id: label.id,
      name: label.name,
      color: normalizeLabelColor(label.color),
      noteCount: counts.get(label.id) ?? 0,
    }));
  } catch {
    return [];
  }
}

async function labelContext(labelId: string): Promise<ChatContextLabel | undefined> {
  try {
    const label = (await labelService.list()).find((candidate) => candidate.id === labelId);
    if (!label) return undefined;
    return {
      id: label.id,
      name: label.name,
      color: normalizeLabelColor(label.color),
      noteCount: await labelService.noteCount(label.id),
    };
  } catch {
    return undefined;
  }
}

/** The notes' titles by id, in the order of `ids`; null for a note that did not come back. */
export async function notesByIds(ids: readonly string[]): Promise<ChatContextNote[]> {
  const { data } = await serviceClient
    .from("notes")
    .select("id, title")
    .in("id", [...ids]);
  const titles = new Map(((data ?? []) as ChatContextNote[]).map((note) => [note.id, note.title]));
  return ids.map((id) => ({ id, title: titles.get(id) ?? null }));
}

/** The context a chat was held in: its label, else its notes, else none. */
export async function loadChatContext(chatId: string): Promise<ChatContext> {
  const { data } = await serviceClient
    .from("chats")
    .select("note_id, note_ids, label_id")
    .eq("id", chatId)
    .single();
  const row = data as {
    note_id: string | null;
    note_ids: string[] | null;
    label_id: string | null;
  };
  if (!row) return NO_CONTEXT;
  if (row.label_id) return { notes: [], label: await labelContext(row.label_id) };
  const ids = chatNoteIds(row);
  return { notes: ids.length > 0 ? await notesByIds(ids) : [], label: undefined };
}

export async function noteById(id: string): Promise<ChatContextNote | undefined> {
  const { data } = await serviceClient.from("notes").select("id, title").eq("id", id).maybeSingle();
  return (data as ChatContextNote | null) ?? undefined;
}

/** Up to five of the user's ready notes, newest first; undefined on a failed read. */
export async function recentReadyNotes(userId: string): Promise<ChatContextNote[] | undefined> {
  const { data, error } = await serviceClient
    .from("notes")
    .select("id, title")
    .eq("user_id", userId)
    .eq("status", "ready")
    .order("created_at", { ascending: false })
    .limit(5);
  if (error) return undefined;
  return ((data ?? []) as ChatContextNote[]).map(({ id, title }) => ({ id, title }));
}
