// The main window's launchers of the overlay windows: the meeting reminder, the auto-stop
// countdown, the information toast and the recording indicator. Each opens index.html with the
// overlay's "velka-window" value and the page's input in the query string.
import { applyOverlayWindowBehavior, isDesktopRuntime } from "../platform/windows/desktop-runtime";
import {
  createWebviewWindow,
  emit,
  findWindow,
  getCurrentWindow,
  windowByLabel,
  type AppWindow,
  type Monitor,
  type Position,
  type Size,
  type WebviewWindowOptions,
} from "../platform/native";
import {
  readIndicatorPosition,
  saveIndicatorPosition,
} from "../platform/windows/indicator-position";
import {
  AUTO_STOP_TOAST_LABEL,
  INDICATOR_STATE_EVENT,
  INFO_TOAST_LABEL,
  MAIN_WINDOW_LABEL,
  RECORDING_INDICATOR_LABEL,
  type IndicatorState,
} from "../platform/windows/overlay-events";
import {
  INDICATOR_HEIGHT,
  INDICATOR_WIDTH,
  INFO_TOAST_DEFAULT_MS,
  INFO_TOAST_MIN_MS,
} from "../platform/windows/overlay-sizes";
import { WINDOW_PARAM } from "../platform/windows/window-param";
import { indicatorCorner, logicalRect, overlaps, type Rect } from "./indicator-placement";

type SharedWindowOptions = Omit<
  WebviewWindowOptions,
  "label" | "url" | "title" | "width" | "height" | "x" | "y"
>;

/** What every overlay window shares: frameless, see-through, on top, out of the taskbar, and
 *  opened without taking the focus. */
export const OVERLAY_WINDOW_OPTIONS: Readonly<SharedWindowOptions> = {
  decorations: false,
  transparent: true,
  backgroundColor: [0, 0, 0, 0],
  resizable: false,
  alwaysOnTop: true,
  skipTaskbar: true,
  focus: false,
  shadow: false,
  visibleOnAllWorkspaces: true,
};

export {
  INDICATOR_HEIGHT,
  INDICATOR_WIDE_WIDTH,
  INDICATOR_WIDTH,
  INFO_TOAST_DEFAULT_MS,
} from "../platform/windows/overlay-sizes";
export {
  AUTO_STOP_KEEP_EVENT,
  AUTO_STOP_STOP_NOW_EVENT,
  INDICATOR_OPEN_EVENT,
  INDICATOR_STATE_EVENT,
  INDICATOR_STOP_EVENT,
  INDICATOR_TOGGLE_PAUSE_EVENT,
} from "../platform/windows/overlay-events";
export { saveIndicatorPosition };

/** The length of every auto-stop countdown. */
export const AUTO_STOP_COUNTDOWN_MS = 10_000;

const MEETING_TOAST_SIZE: Size = { width: 380, height: 150 };
const AUTO_STOP_TOAST_SIZE: Size = { width: 380, height: 168 };
const INFO_TOAST_SIZE: Size = { width: 380, height: 118 };
const INDICATOR_SIZE: Size = { width: INDICATOR_WIDTH, height: INDICATOR_HEIGHT };
const TOAST_RIGHT_MARGIN = 16;
/** How long after a creation the spawn guard stays set. */
const INDICATOR_SPAWN_GUARD_MS = 300;

export interface MeetingReminder {
  id: string;
  title: string;
  startIso: string;
  joinUrl?: string;
}

export type AutoStopReason = "silence" | "meeting-ended" | "mic-released";

export interface PendingAutoStop {
  reason: AutoStopReason;
  /** When the recording stops, in milliseconds since 1970. */
  fireAt: number;
}

export interface InfoToast {
  /** An English translation key, or any text. */
  title: string;
  body: string;
  durationMs?: number;
}

/** "meeting-toast-" and the id reduced to ASCII letters, digits, "_" and "-", at most 40 of them
 *  ("unknown" when none is left): one reminder window per meeting. */
export function meetingToastLabel(id: string): string {
  const kept = id.replace(/[^A-Za-z0-9_-]/g, "").slice(0, 40);
  return `meeting-toast-${kept || "unknown"}`;
}

/** Opens the meeting reminder, or brings forward the one this meeting already has. */
export async function spawnMeetingToast(meeting: MeetingReminder): Promise<void> {
  if (!isDesktopRuntime()) return;
  const label = meetingToastLabel(meeting.id);
  const existing = await findExisting(label);
  if (existing) {
    await existing.show().catch(ignore);
    await existing.setFocus().catch(ignore);
    return;
  }
  const x = await rightAlignedX(MEETING_TOAST_SIZE.width, TOAST_RIGHT_MARGIN);
  const query: Record<string, string> = {
    eventId: meeting.id,
    title: cut(meeting.title || "Meeting", 200),
    start: meeting.startIso,
  };
  if (meeting.joinUrl !== undefined) query.join = meeting.joinUrl;
  query.durationMs = "10000";
  await openToast(
    label,
    "meeting-toast",
    query,
    "Velka meeting reminder",
    x === null ? { x: 100, y: 60 } : { x, y: 48 },
    MEETING_TOAST_SIZE,
    "[MeetingToast] Failed to spawn popup window:",
  );
}

/** Replaces the auto-stop countdown with one counting down to `pending.fireAt`. */
export async function showAutoStopToast(pending: PendingAutoStop): Promise<void> {
  if (!isDesktopRuntime()) return;
  await closeIfOpen(AUTO_STOP_TOAST_LABEL).catch(ignore);
  const x = await rightAlignedX(AUTO_STOP_TOAST_SIZE.width, TOAST_RIGHT_MARGIN);
  await openToast(
    AUTO_STOP_TOAST_LABEL,
    "auto-stop-toast",
    {
      reason: pending.reason,
      fireAt: String(pending.fireAt),
      durationMs: String(Math.max(1000, pending.fireAt - Date.now())),
    },
    "Velka auto-stop",
    { x: x ?? 100, y: 112 },
    AUTO_STOP_TOAST_SIZE,
    "[AutoStopToast] Failed to spawn popup window:",
  );
}

export async function hideAutoStopToast(): Promise<void> {
  if (!isDesktopRuntime()) return;
  await closeIfOpen(AUTO_STOP_TOAST_LABEL).catch((error: unknown) =>
    console.warn("[AutoStopToast] close failed:", error),
  );
}

/** Replaces the information toast with one showing `toast`. */
export async function showInfoToast(toast: InfoToast): Promise<void> {
  if (!isDesktopRuntime()) return;
  await closeIfOpen(INFO_TOAST_LABEL).catch(ignore);
  const x = await rightAlignedX(INFO_TOAST_SIZE.width, TOAST_RIGHT_MARGIN);
  await openToast(
    INFO_TOAST_LABEL,
    "info-toast",
    {
      title: cut(toast.title, 120),
      body: cut(toast.body, 240),
      durationMs: String(Math.max(INFO_TOAST_MIN_MS, toast.durationMs ?? INFO_TOAST_DEFAULT_MS)),
    },
    "Velka",
    { x: x ?? 100, y: 112 },
    INFO_TOAST_SIZE,
    "[InfoToast] Failed to spawn popup window:",
  );
}

/** Set from the start of an indicator's creation until 300 ms after it: a show in between,
 *  which cannot find the window yet, creates no second one. */
let spawnGuard = false;

/** Shows the recording indicator, creating its window where the user last left it. */
export async function showRecordingIndicator(): Promise<void> {
  if (!isDesktopRuntime()) return;
  // A failed look-up rejects: the caller then skips its state pushes.
  const existing = await findWindow(RECORDING_INDICATOR_LABEL);
  if (existing) {
    await existing.show().catch(ignore);
    await existing.setAlwaysOnTop(true).catch(ignore);
    return;
  }
  if (spawnGuard) return;
  spawnGuard = true;
  try {
    await createWebviewWindow({
      ...OVERLAY_WINDOW_OPTIONS,
      label: RECORDING_INDICATOR_LABEL,
      url: overlayUrl("recording-indicator", {}),
      title: "Velka recording",
      ...INDICATOR_SIZE,
      ...(await resolveIndicatorPosition()),
    });
  } catch (error) {
    console.error("[RecordingIndicator] Failed to spawn window:", error);
  } finally {
    setTimeout(() => (spawnGuard = false), INDICATOR_SPAWN_GUARD_MS);
  }
}

export async function closeRecordingIndicator(): Promise<void> {
  if (!isDesktopRuntime()) return;
  await closeIfOpen(RECORDING_INDICATOR_LABEL).catch((error: unknown) =>
    console.warn("[RecordingIndicator] close failed:", error),
  );
}

/** Sends the indicator the recording's state. */
export async function pushIndicatorState(state: IndicatorState): Promise<void> {
  if (!isDesktopRuntime()) return;
  await emit(INDICATOR_STATE_EVENT, state).catch((error: unknown) =>
    console.warn("[RecordingIndicator] state push failed:", error),
  );
}

/** Brings the main window to the front. */
export async function raiseMainWindow(): Promise<void> {
  if (!isDesktopRuntime()) return;
  try {
    const main = await findWindow(MAIN_WINDOW_LABEL);
    if (!main) return;
    await main.show();
    await main.unminimize().catch(ignore);
    await main.setFocus();
  } catch (error) {
    console.warn("[RecordingIndicator] failed to focus main window:", error);
  }
}

/** `position` (logical, top-left of a window of `size`) when the window would show on one of
 *  `monitors`; otherwise the nearest place inside the primary monitor's work area, so that a
 *  position stored on a monitor that has since gone away does not hide the window. */
export function keepOnScreen(
  position: Position,
  size: Size,
  monitors: readonly Monitor[],
  primary: Monitor | null,
): Position {
  const window = { ...position, ...size };
  if (
    monitors.some((monitor) =>
      overlaps(window, logicalRect(monitor.position, monitor.size, monitor.scaleFactor)),
    )
  ) {
    return position;
  }
  const target = primary ?? monitors[0];
  if (!target) return position;
  const area = logicalRect(target.workArea.position, target.workArea.size, target.scaleFactor);
  return {
    x: Math.round(clamp(position.x, area.x, area.x + area.width - size.width)),
    y: Math.round(clamp(position.y, area.y, area.y + area.height - size.height)),
  };
}

/** `value` within [low, high]; `low` wins when the range is empty. */
function clamp(value: number, low: number, high: number): number {
  return Math.max(low, Math.min(value, high));
}

/** The saved indicator position, or null. */
export function readSavedIndicatorPosition(): Position | null {
  return readIndicatorPosition();
}

/** Where a new indicator window opens: the saved position (brought back onto a screen when it
 *  lies off every monitor), else a corner of the primary screen that the main window leaves free,
 *  the top right one first. */
export async function resolveIndicatorPosition(): Promise<Position> {
  const stored = readSavedIndicatorPosition();
  if (stored) {
    const current = getCurrentWindow();
    const [monitors, primary] = await Promise.all([
      current.availableMonitors().catch((): Monitor[] => []),
      current.primaryMonitor().catch(() => null),
    ]);
    return keepOnScreen(stored, INDICATOR_SIZE, monitors, primary);
  }
  const [primary, mainWindow] = await Promise.all([
    getCurrentWindow()
      .primaryMonitor()
      .catch(() => null),
    shownWindowRect(windowByLabel(MAIN_WINDOW_LABEL)),
  ]);
  if (!primary) return { x: 100, y: 56 };
  const screen = logicalRect(primary.position, primary.size, primary.scaleFactor);
  return indicatorCorner(screen, INDICATOR_SIZE, mainWindow);
}

/** Where `window` lies on the screen (logical pixels), or null when it is hidden, minimised or
 *  cannot be read. */
async function shownWindowRect(window: AppWindow): Promise<Rect | null> {
  try {
    const [visible, minimized, position, size, scale] = await Promise.all([
      window.isVisible(),
      window.isMinimized(),
      window.outerPosition(),
      window.innerSize(),
      window.scaleFactor(),
    ]);
    return visible && !minimized ? logicalRect(position, size, scale) : null;
  } catch {
    return null;
  }
}

/** The x that puts a window of `width` `margin` from the primary screen's right edge (logical
 *  pixels), or null when the primary monitor cannot be read. */
async function rightAlignedX(width: number, margin: number): Promise<number | null> {
  const monitor = await getCurrentWindow()
    .primaryMonitor()
    .catch(() => null);
  if (!monitor) return null;
  return Math.max(0, Math.round(monitor.size.width / monitor.scaleFactor - width - margin));
}

function overlayUrl(page: string, query: Record<string, string>): string {
  return `index.html?${new URLSearchParams({ [WINDOW_PARAM]: page, ...query })}`;
}

/** Creates a toast window and gives it the overlay behaviour; a failure is logged, not thrown. */
async function openToast(
  label: string,
  page: string,
  query: Record<string, string>,
  title: string,
  position: Position,
  size: Size,
  failureLog: string,
): Promise<void> {
  try {
    await createWebviewWindow({
      ...OVERLAY_WINDOW_OPTIONS,
      label,
      url: overlayUrl(page, query),
      title,
      ...size,
      ...position,
    });
  } catch (error) {
    console.error(failureLog, error);
    return;
  }
  await applyOverlayWindowBehavior(label);
}

async function findExisting(label: string): Promise<AppWindow | null> {
  return findWindow(label).catch(() => null);
}

async function closeIfOpen(label: string): Promise<void> {
  const window = await findWindow(label);
  if (window) await window.close();
}

/** At most `length` characters (code points, so no character is split). */
function cut(text: string, length: number): string {
  const characters = Array.from(text);
  return characters.length <= length ? text : characters.slice(0, length).join("");
}

function ignore(): void {}
