// In-memory stand-in for the desktop host's bridge, for unit tests: answers commands from
// handlers, records every call, delivers events to listeners and carries emit/emit_to between
// them as the host does for one window.
import type { BridgeEvent, UnlistenFn, VelkaBridge } from "./bridge";

export type CommandHandler = (args: unknown) => unknown;

export interface RecordedCall {
  cmd: string;
  args: unknown;
}

export interface FakeBridgeOptions {
  label?: string;
  commands?: Record<string, CommandHandler>;
}

type Listener = (event: BridgeEvent) => void;

function isBytes(value: unknown): value is ArrayBuffer | Uint8Array {
  return value instanceof ArrayBuffer || value instanceof Uint8Array;
}

/** What crosses the bridge: raw bytes as they are, anything else as JSON. */
function overTheWire(value: unknown): unknown {
  if (value === undefined) return undefined;
  if (isBytes(value)) return value;
  return JSON.parse(JSON.stringify(value)) as unknown;
}

export class FakeBridge implements VelkaBridge {
  readonly label: string;
  readonly calls: RecordedCall[] = [];
  private readonly handlers = new Map<string, CommandHandler>();
  private readonly listeners = new Map<string, Set<Listener>>();

  constructor({ label = "main", commands = {} }: FakeBridgeOptions = {}) {
    this.label = label;
    for (const [cmd, handler] of Object.entries(commands)) this.handlers.set(cmd, handler);
  }

  /** Answers `cmd` with `handler` (its result, or its throw as the rejection). */
  handle(cmd: string, handler: CommandHandler): this {
    this.handlers.set(cmd, handler);
    return this;
  }

  async invoke(cmd: string, args?: unknown): Promise<unknown> {
    const sent = overTheWire(args);
    this.calls.push({ cmd, args: sent });
    const handler = this.handlers.get(cmd);
    if (handler) {
      const answer = await handler(sent);
      return answer === undefined ? null : overTheWire(answer);
    }
    if (cmd === "plugin:event|emit") {
      const { event, payload } = sent as { event: string; payload: unknown };
      this.emit(event, payload);
      return null;
    }
    if (cmd === "plugin:event|emit_to") {
      const { target, event, payload } = sent as {
        target: string;
        event: string;
        payload: unknown;
      };
      if (target === this.label) this.emit(event, payload);
      return null;
    }
    throw `Unknown command: ${cmd}`;
  }

  async listen(event: string, handler: Listener): Promise<UnlistenFn> {
    const set = this.listeners.get(event) ?? new Set<Listener>();
    set.add(handler);
    this.listeners.set(event, set);
    return () => {
      set.delete(handler);
    };
  }

  /** Delivers an event to this page's listeners, as the host does. */
  emit(event: string, payload?: unknown): void {
    const delivered = overTheWire(payload) ?? null;
    for (const handler of [...(this.listeners.get(event) ?? [])]) {
      handler({ event, payload: delivered });
    }
  }

  listenerCount(event: string): number {
    return this.listeners.get(event)?.size ?? 0;
  }

  /** The arguments of every call to `cmd`, in order. */
  argsOf(cmd: string): unknown[] {
    return this.calls.filter((call) => call.cmd === cmd).map((call) => call.args);
  }
}

export function installFakeBridge(options?: FakeBridgeOptions): FakeBridge {
  const bridge = new FakeBridge(options);
  window.__VELKA_BRIDGE__ = bridge;
  return bridge;
}

export function removeFakeBridge(): void {
  delete window.__VELKA_BRIDGE__;
}
