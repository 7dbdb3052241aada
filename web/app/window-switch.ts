// Which page a window shows: the "velka-window" query parameter names an overlay page; anything
// else (absent, empty, unknown, other letter case) is the main application.
import type { ComponentType } from "react";

export interface OverlayPage {
  /** The "velka-window" value. */
  value: string;
  /** Pins the document to the window: no margin, padding, scrolling or overscroll. */
  lockViewport: boolean;
  /** Marked as an overlay by the inline script of index.html, before any stylesheet loads. */
  taggedEarly: boolean;
  load: () => Promise<{ default: ComponentType }>;
}

// Matched in this order.
export const OVERLAY_PAGES: readonly OverlayPage[] = [
  {
    value: "meeting-toast",
    lockViewport: false,
    taggedEarly: true,
    load: () => import("../overlays/MeetingToast"),
  },
  {
    value: "auto-stop-toast",
    lockViewport: false,
    taggedEarly: true,
    load: () => import("../overlays/AutoStopToast"),
  },
  {
    value: "info-toast",
    lockViewport: false,
    taggedEarly: true,
    load: () => import("../overlays/InfoToast"),
  },
  {
    value: "recording-indicator",
    lockViewport: true,
    taggedEarly: true,
    load: () => import("../overlays/RecordingIndicator"),
  },
  {
    value: "brimwatch",
    lockViewport: true,
    taggedEarly: true,
    load: () => import("../overlays/BrimwatchHud"),
  },
  {
    value: "voice-glow",
    lockViewport: true,
    taggedEarly: false,
    load: () => import("../overlays/VoiceGlow"),
  },
];

export const loadMainApp = (): Promise<{ default: ComponentType }> => import("./App");

export function findOverlayPage(value: string | null): OverlayPage | undefined {
  return OVERLAY_PAGES.find((page) => page.value === value);
}
