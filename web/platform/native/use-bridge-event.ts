import { useEffect, useEffectEvent } from "react";
import type { BridgeEvent } from "./bridge";
import { hasBridge, listen } from "./commands";

/** Listens to `event` from any window while the component is mounted. A listening that
 *  completes after unmounting is undone at once; outside the desktop app nothing is heard. */
export function useBridgeEvent<T>(event: string, handler: (event: BridgeEvent<T>) => void): void {
  const onEvent = useEffectEvent(handler);

  useEffect(() => {
    if (!hasBridge()) return;
    let mounted = true;
    let unlisten: (() => void) | null = null;
    listen<T>(event, (received) => onEvent(received))
      .then((stop) => {
        if (mounted) unlisten = stop;
        else stop();
      })
      .catch((error: unknown) => console.warn(`[overlay] listening to ${event} failed:`, error));
    return () => {
      mounted = false;
      unlisten?.();
    };
  }, [event]);
}
