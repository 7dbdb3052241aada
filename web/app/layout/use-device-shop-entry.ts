// Whether the sidebar offers the companion device: only to an account without rows in "devices",
// counted exactly without fetching rows whenever the user changes. A failed count hides the entry.
import { useEffect, useState } from "react";
import { serviceClient } from "../../platform/service/client";

export function useDeviceShopEntry(userId: string | null): boolean {
  const [answer, setAnswer] = useState<{ userId: string; show: boolean } | null>(null);
  useEffect(() => {
    if (!userId) return;
    let current = true;
    void serviceClient
      .from("devices")
      .select("*", { count: "exact", head: true })
      .eq("user_id", userId)
      .then(({ count, error }) => {
        if (current) setAnswer({ userId, show: !error && count === 0 });
      });
    return () => {
      current = false;
    };
  }, [userId]);
  return answer?.userId === userId && answer.show;
}
