import { useEffect, useRef } from "react";
import { getCurrentWindow, WINDOW_MOVED_EVENT } from "../platform/native";
import { storeIndicatorPosition } from "../platform/windows/indicator-position";
import { useBridgeEvent } from "../platform/native/use-bridge-event";

/** How long the window must rest before its place is stored. */
export const POSITION_STORE_DELAY_MS = 200;

async function storeCurrentPosition(): Promise<void> {
  try {
    const own = getCurrentWindow();
    const [position, scale] = await Promise.all([own.outerPosition(), own.scaleFactor()]);
    storeIndicatorPosition(position, scale);
  } catch {
    // The place is a convenience: a failed read keeps the one stored before.
  }
}

/** Stores where the user leaves this window, once it has rested after its last move. */
export function useStoredIndicatorPosition(): void {
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => () => clearTimeout(timer.current), []);
  useBridgeEvent(WINDOW_MOVED_EVENT, () => {
    clearTimeout(timer.current);
    timer.current = setTimeout(() => void storeCurrentPosition(), POSITION_STORE_DELAY_MS);
  });
}
