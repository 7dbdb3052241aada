// News that a stalled connection may work again: the browser's "online" event, and a wake from
// sleep, seen as a clock check that comes far later than it was asked for.
import { WAKE_CHECK_MS, WAKE_GAP_MS } from "./constants";

export type NetworkReturn = "online" | "wake";

/** Calls `onReturn` whenever the browser goes online or the machine wakes; answers the function
 *  that stops watching. */
export function watchNetworkReturn(onReturn: (why: NetworkReturn) => void): () => void {
  const online = () => onReturn("online");
  window.addEventListener("online", online);
  let lastCheck = Date.now();
  const timer = setInterval(() => {
    const now = Date.now();
    if (now - lastCheck > WAKE_CHECK_MS + WAKE_GAP_MS) onReturn("wake");
    lastCheck = now;
  }, WAKE_CHECK_MS);
  return () => {
    clearInterval(timer);
    window.removeEventListener("online", online);
  };
}
