// The object the desktop host injects into every page of its origin at document start.

export interface BridgeEvent<T = unknown> {
  event: string;
  payload: T;
}

export type UnlistenFn = () => void;

export interface VelkaBridge {
  /** This window's label ("main", "recording-indicator", "meeting-toast-...", ...). */
  readonly label: string;
  /** Resolves with the JSON answer, or an ArrayBuffer for commands that answer raw bytes; rejects
   *  with the error value (a string for the application's commands). */
  invoke(cmd: string, args?: unknown): Promise<unknown>;
  /** Resolves to the function that stops listening. */
  listen(event: string, handler: (event: BridgeEvent) => void): Promise<UnlistenFn>;
}

declare global {
  interface Window {
    __VELKA_BRIDGE__?: VelkaBridge;
  }
}

export class BridgeUnavailableError extends Error {
  constructor() {
    super("The desktop bridge is not available: this page is not running in the desktop app");
    this.name = "BridgeUnavailableError";
  }
}

export function findBridge(): VelkaBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__VELKA_BRIDGE__;
}

export function requireBridge(): VelkaBridge {
  const bridge = findBridge();
  if (!bridge) throw new BridgeUnavailableError();
  return bridge;
}
