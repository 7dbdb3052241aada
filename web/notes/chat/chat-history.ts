// The chat list of the history drawer: pages of 20 chats, most recently active first, the date
// shown under a chat, and deleting a chat (its messages, then its row; both checked).
import { serviceClient } from "../../platform/service/client";
import type { ChatEntry } from "./chat-records";

export const CHAT_PAGE_SIZE = 20;

/** The pause before the next page is read again after a failed read: 2 s, doubling, at most
 *  30 s. */
export function pagingRetryDelayMs(failures: number): number {
  return failures <= 0 ? 0 : Math.min(30_000, 2_000 * 2 ** (failures - 1));
}

/** One page of chats from `offset`, or an error value on a failed read. */
export async function readChatPage(
  offset: number,
): Promise<{ ok: true; rows: ChatEntry[] } | { ok: false }> {
  try {
    const { data, error } = await serviceClient
      .from("chats")
      .select("*, notes(title)")
      .order("updated_at", { ascending: false })
      .range(offset, offset + CHAT_PAGE_SIZE - 1);
    if (error) return { ok: false };
    return { ok: true, rows: (data ?? []) as ChatEntry[] };
  } catch {
    return { ok: false };
  }
}

/** Deletes the chat's messages, then its row; answers whether both went through. */
export async function deleteChat(chatId: string): Promise<boolean> {
  try {
    const messages = await serviceClient.from("chat_messages").delete().eq("chat_id", chatId);
    if (messages.error) return false;
    const chat = await serviceClient.from("chats").delete().eq("id", chatId).select("id");
    return !chat.error && (chat.data?.length ?? 0) === 1;
  } catch {
    return false;
  }
}

const DAY_MS = 86_400_000;

/** The time of day within 24 hours, "Yesterday" within 48, the weekday within a week (or in the
 *  future), else the month and day. */
export function formatChatListDate(
  timestamp: string | null | undefined,
  now: number = Date.now(),
  locale?: string,
): string {
  if (!timestamp) return "";
  const time = new Date(timestamp);
  const days = Math.floor((now - time.getTime()) / DAY_MS);
  if (days === 0) {
    return time.toLocaleTimeString(locale, { hour: "2-digit", minute: "2-digit" });
  }
  if (days === 1) return "Yesterday";
  if (days < 7) return time.toLocaleDateString(locale, { weekday: "short" });
  return time.toLocaleDateString(locale, { month: "short", day: "numeric" });
}
