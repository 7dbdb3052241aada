import { useCallback, useRef } from "react";
import { getCurrentWindow } from "../platform/native";

/** Closes this page's window once. A failed close is logged as "`tag` close failed:" and may be
 *  tried again; closes asked for while one is under way are dropped. */
export function useSelfClose(tag: string): () => Promise<void> {
  const closing = useRef(false);
  return useCallback(async () => {
    if (closing.current) return;
    closing.current = true;
    try {
      await getCurrentWindow().close();
    } catch (error) {
      console.error(`${tag} close failed:`, error);
      closing.current = false;
    }
  }, [tag]);
}
