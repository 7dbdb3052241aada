// The two realtime channels of the open chat: its new messages and its row's updates.
import type { RealtimePostgresChangesPayload } from "@supabase/supabase-js";
import { serviceClient } from "../../platform/service/client";
import { socketClosed } from "../list/feed-realtime";
import { checkedMessageRows, type ChatEntry, type ChatMessageRow } from "./chat-records";

export interface ChatChannelHandlers {
  messageInserted: (row: ChatMessageRow) => void;
  chatUpdated: (row: ChatEntry) => void;
}

/** Opens both channels; the answer removes them. */
export async function openChatChannels(
  chatId: string,
  handlers: ChatChannelHandlers,
): Promise<() => void> {
  await socketClosed();
  const messages = serviceClient
    .channel(`chat-messages-${chatId}`)
    .on(
      "postgres_changes",
      { event: "INSERT", schema: "public", table: "chat_messages", filter: `chat_id=eq.${chatId}` },
      (change: RealtimePostgresChangesPayload<ChatMessageRow>) =>
        checkedMessageRows([change.new], chatId).forEach(handlers.messageInserted),
    )
    .subscribe();
  const status = serviceClient
    .channel(`chat-status-${chatId}`)
    .on(
      "postgres_changes",
      { event: "UPDATE", schema: "public", table: "chats", filter: `id=eq.${chatId}` },
      (change: RealtimePostgresChangesPayload<ChatEntry>) =>
        handlers.chatUpdated(change.new as ChatEntry),
    )
    .subscribe();
  return () => {
    void serviceClient.removeChannel(messages);
    void serviceClient.removeChannel(status);
  };
}
