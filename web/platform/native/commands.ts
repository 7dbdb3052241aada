import { findBridge, requireBridge, type BridgeEvent, type UnlistenFn } from "./bridge";

/** Named arguments (JSON) or raw bytes. */
export type CommandArgs = Record<string, unknown> | ArrayBuffer | Uint8Array;

export function hasBridge(): boolean {
  return findBridge() !== undefined;
}

/** The label of the window this page runs in, or null outside the desktop app. */
export function currentWindowLabel(): string | null {
  return findBridge()?.label ?? null;
}

/** Calls an application command; rejects with its error text. */
export async function invoke<T = unknown>(cmd: string, args?: CommandArgs): Promise<T> {
  return (await requireBridge().invoke(cmd, args)) as T;
}

/** Calls command `command` of plug-in `plugin`. */
export function invokePlugin<T = unknown>(
  plugin: string,
  command: string,
  args?: CommandArgs,
): Promise<T> {
  return invoke<T>(`plugin:${plugin}|${command}`, args);
}

/** Listens to an event from native code or another window. The returned function stops
 *  listening; calling it more than once is harmless. */
export async function listen<T = unknown>(
  event: string,
  handler: (event: BridgeEvent<T>) => void,
): Promise<UnlistenFn> {
  const unlisten = await requireBridge().listen(event, handler as (event: BridgeEvent) => void);
  let listening = true;
  return () => {
    if (!listening) return;
    listening = false;
    unlisten();
  };
}

/** Sends an event to every window and to native listeners. */
export async function emit(event: string, payload?: unknown): Promise<void> {
  await invokePlugin("event", "emit", { event, payload });
}

/** Sends an event to the window labelled `target`. */
export async function emitTo(target: string, event: string, payload?: unknown): Promise<void> {
  await invokePlugin("event", "emit_to", { target, event, payload });
}

export function getVersion(): Promise<string> {
  return invokePlugin<string>("app", "version");
}

export function getName(): Promise<string> {
  return invokePlugin<string>("app", "name");
}
