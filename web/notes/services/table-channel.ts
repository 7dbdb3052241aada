// A page's realtime channel on one table: opened while the page shows with a key (the signed-in
// user), after the realtime client has finished closing an earlier socket, and removed when the
// page leaves or the key changes. Each change goes to the latest handler.
import type { RealtimePostgresChangesPayload } from "@supabase/supabase-js";
import { useEffect, useEffectEvent } from "react";
import { serviceClient } from "../../platform/service";
import { socketClosed } from "../list/feed-realtime";

export interface TableBinding {
  table: string;
  /** A row filter such as "user_id=eq.…"; none for every row the rules let through. */
  filter?: string;
}

export function useTableChannel<Row extends object>(
  name: string,
  key: string | null,
  binding: TableBinding,
  onChange: (change: RealtimePostgresChangesPayload<Row>) => void,
): void {
  const deliver = useEffectEvent(onChange);
  const { table, filter } = binding;
  useEffect(() => {
    if (!key) return;
    let removed = false;
    let remove: (() => void) | null = null;
    void socketClosed().then(() => {
      if (removed) return;
      const channel = serviceClient
        .channel(name)
        .on(
          "postgres_changes",
          { event: "*", schema: "public", table, ...(filter ? { filter } : {}) },
          (change: RealtimePostgresChangesPayload<Row>) => deliver(change),
        )
        .subscribe();
      remove = () => void serviceClient.removeChannel(channel);
    });
    return () => {
      removed = true;
      remove?.();
    };
  }, [name, key, table, filter]);
}
