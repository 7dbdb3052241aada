// The feed's realtime channel "notes-updates": every change of the user's notes, note labels,
// labels and action items. Each subscription names the user, and the service's row rules decide
// beside it what arrives.
import type { RealtimePostgresChangesPayload } from "@supabase/supabase-js";
import { serviceClient } from "../../platform/service/client";
import type { NoteChange } from "./feed-model";

export const NOTES_CHANNEL = "notes-updates";

export interface NotesChannelHandlers {
  notes: (change: NoteChange) => void;
  noteLabels: () => void;
  labels: () => void;
  tasks: () => void;
}

const DISCONNECT_POLL_MS = 20;
const DISCONNECT_WAIT_MS = 1000;

/** Waits while the realtime client is still closing its socket after its last channel was
 *  removed (about 100 ms): it ignores a connect meanwhile, and a channel subscribed then would
 *  never join. */
export async function socketClosed(): Promise<void> {
  const realtime = serviceClient.realtime;
  for (let waited = 0; realtime.isDisconnecting() && waited < DISCONNECT_WAIT_MS;) {
    await new Promise((resolve) => setTimeout(resolve, DISCONNECT_POLL_MS));
    waited += DISCONNECT_POLL_MS;
  }
}

/** Opens the channel; the answer removes it. */
export async function openNotesChannel(
  userId: string,
  handlers: NotesChannelHandlers,
): Promise<() => Promise<unknown>> {
  await socketClosed();
  const ofUser = (table: string) => ({
    event: "*" as const,
    schema: "public",
    table,
    filter: `user_id=eq.${userId}`,
  });
  const channel = serviceClient
    .channel(NOTES_CHANNEL)
    .on("postgres_changes", ofUser("notes"), (change: RealtimePostgresChangesPayload<object>) =>
      handlers.notes(change as NoteChange),
    )
    .on("postgres_changes", ofUser("note_labels"), () => handlers.noteLabels())
    .on("postgres_changes", ofUser("labels"), () => handlers.labels())
    .on("postgres_changes", ofUser("tasks"), () => handlers.tasks())
    .subscribe();
  return () => serviceClient.removeChannel(channel);
}
