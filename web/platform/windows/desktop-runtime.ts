// Whether the page runs inside the desktop app and whether its window is an overlay.
import { currentWindowLabel, hasBridge, invoke } from "../native";
import { WINDOW_PARAM } from "./window-param";

export function isDesktopRuntime(): boolean {
  return typeof window !== "undefined" && hasBridge();
}

/** True when the address names an overlay page (whatever the value, even empty) or the window
 *  is not the main one. */
export function isOverlayWindow(): boolean {
  if (typeof window === "undefined") return false;
  try {
    if (new URLSearchParams(window.location.search).has(WINDOW_PARAM)) return true;
  } catch {
    // An unreadable address says nothing; the label decides.
  }
  const label = currentWindowLabel();
  return label !== null && label !== "main";
}

/** Asks the host to give an overlay window its overlay behaviour; never fails its caller. */
export async function applyOverlayWindowBehavior(label: string): Promise<void> {
  if (!isDesktopRuntime()) return;
  try {
    await invoke("apply_overlay_window_behavior", { label });
  } catch (error) {
    console.warn("[overlay] apply_overlay_window_behavior failed:", error);
  }
}
