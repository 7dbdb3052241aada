import { BridgeUnavailableError } from "./bridge";
import { currentWindowLabel, invokePlugin } from "./commands";

/** Sent by the host to the page of a window that has moved (only when the page listens to it);
 *  payload: the window's outer position, physical pixels. */
export const WINDOW_MOVED_EVENT = "window://moved";

export interface Size {
  width: number;
  height: number;
}

export interface Position {
  x: number;
  y: number;
}

/** A display, in physical pixels. */
export interface Monitor {
  name: string;
  position: Position;
  size: Size;
  scaleFactor: number;
  workArea: { position: Position; size: Size };
}

export interface WebviewWindowOptions {
  label: string;
  url: string;
  title: string;
  width: number;
  height: number;
  x?: number;
  y?: number;
  decorations: boolean;
  transparent: boolean;
  /** RGBA, 0-255 each. */
  backgroundColor?: [number, number, number, number];
  resizable: boolean;
  alwaysOnTop: boolean;
  skipTaskbar: boolean;
  focus: boolean;
  shadow: boolean;
  visibleOnAllWorkspaces: boolean;
}

/** A window of the app, addressed by its label. */
export class AppWindow {
  constructor(readonly label: string) {}

  private call<T = null>(operation: string, extra?: Record<string, unknown>): Promise<T> {
    return invokePlugin<T>("window", operation, { label: this.label, ...extra });
  }

  private async act(operation: string, extra?: Record<string, unknown>): Promise<void> {
    await this.call(operation, extra);
  }

  show = () => this.act("show");
  hide = () => this.act("hide");
  close = () => this.act("close");
  minimize = () => this.act("minimize");
  unminimize = () => this.act("unminimize");
  setFocus = () => this.act("set_focus");
  startDragging = () => this.act("start_dragging");
  setAlwaysOnTop = (value: boolean) => this.act("set_always_on_top", { value });
  /** Logical pixels. */
  setSize = (value: Size) => this.act("set_size", { value });
  /** Logical pixels. */
  setPosition = (value: Position) => this.act("set_position", { value });

  isVisible = () => this.call<boolean>("is_visible");
  isMinimized = () => this.call<boolean>("is_minimized");
  scaleFactor = () => this.call<number>("scale_factor");
  /** Physical pixels. */
  innerSize = () => this.call<Size>("inner_size");
  /** Physical pixels. */
  outerPosition = () => this.call<Position>("outer_position");
  currentMonitor = () => this.call<Monitor | null>("current_monitor");
  primaryMonitor = () => this.call<Monitor | null>("primary_monitor");
  availableMonitors = () => this.call<Monitor[]>("available_monitors");
  cursorPosition = () => this.call<Position>("cursor_position");
}

/** The window this page runs in; throws outside the desktop app. */
export function getCurrentWindow(): AppWindow {
  const label = currentWindowLabel();
  if (label === null) throw new BridgeUnavailableError();
  return new AppWindow(label);
}

export function windowByLabel(label: string): AppWindow {
  return new AppWindow(label);
}

/** Every window that exists now. */
export async function getAllWindows(): Promise<AppWindow[]> {
  const labels = await invokePlugin<string[]>("window", "get_all_windows", {
    label: getCurrentWindow().label,
  });
  return labels.map((label) => new AppWindow(label));
}

/** The window labelled `label`, or null when it does not exist. */
export async function findWindow(label: string): Promise<AppWindow | null> {
  const windows = await getAllWindows();
  return windows.find((window) => window.label === label) ?? null;
}

/** Creates a window showing a page of the app; rejects with the reason (e.g. the label exists). */
export async function createWebviewWindow(options: WebviewWindowOptions): Promise<AppWindow> {
  await invokePlugin("webview", "create_webview_window", { options });
  return new AppWindow(options.label);
}
