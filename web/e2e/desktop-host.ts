// A scripted desktop host for the built pages in Chromium: the page gets a bridge whose every
// command crosses to the test through one exposed function, where it is recorded and answered;
// the recording engine's commands are acted out by a fake engine on a real folder, so a take is a
// fixture file and its chunks are read from disk (raw bytes reach the page over loopback HTTP,
// host-bytes.ts). Events reach the page's listeners on demand.
// Attach before the page's first navigation; the bridge stays across reloads.
import type { Page } from "playwright-core";
import { FakeRecordingEngine, type EngineCommand } from "../recording/fake-recording-engine";
import { offerBytes } from "./host-bytes";

export interface HostCall {
  cmd: string;
  args: unknown;
}

export type HostCommand = (args: Record<string, unknown>) => unknown;

export interface DesktopHostOptions {
  /** The window the page plays; "main" unless told. */
  label?: string;
  /** The folder the fake engine's takes live in; without one, the engine's commands are absent. */
  engine?: FakeRecordingEngine;
  /** Further commands, or replacements of the host's own. */
  commands?: Record<string, HostCommand>;
}

/** What crosses back to the page: a value, the address of raw bytes, or the command's error
 *  text. */
type Answer = { value: unknown } | { bytesAt: string } | { error: string };

const INVOKE_BINDING = "__velkaHostInvoke";

/** Runs in the page before its scripts: the bridge of a desktop window. */
function installBridge({ label, binding }: { label: string; binding: string }) {
  type Listener = (event: { event: string; payload: unknown }) => void;
  const listeners = new Map<string, Set<Listener>>();
  const deliver = (event: string, payload: unknown) => {
    for (const handler of [...(listeners.get(event) ?? [])]) handler({ event, payload });
  };
  const send = (
    window as unknown as Record<string, (cmd: string, args: unknown) => Promise<Answer>>
  )[binding];
  const fetchBytes = window.fetch.bind(window);
  Object.assign(window, {
    __velkaHostDeliver: deliver,
    __VELKA_BRIDGE__: {
      label,
      async invoke(cmd: string, args?: unknown) {
        const answer = await send(cmd, args ?? null);
        if ("error" in answer) throw answer.error;
        if (cmd === "plugin:event|emit") {
          const sent = args as { event: string; payload: unknown };
          deliver(sent.event, sent.payload ?? null);
        }
        if (cmd === "plugin:event|emit_to") {
          const sent = args as { target: string; event: string; payload: unknown };
          if (sent.target === label) deliver(sent.event, sent.payload ?? null);
        }
        if (!("bytesAt" in answer)) return answer.value;
        return (await fetchBytes(answer.bytesAt)).arrayBuffer();
      },
      async listen(event: string, handler: Listener) {
        const set = listeners.get(event) ?? new Set<Listener>();
        set.add(handler);
        listeners.set(event, set);
        return () => set.delete(handler);
      },
    },
  });
}

export class DesktopHost {
  readonly calls: HostCall[] = [];
  /** The labels of the windows the page has opened, and its own. */
  readonly windows: Set<string>;
  private readonly commands = new Map<string, HostCommand>();

  private constructor(
    private readonly page: Page,
    readonly label: string,
    readonly engine: FakeRecordingEngine | undefined,
  ) {
    this.windows = new Set([label]);
    const own: Record<string, HostCommand> = {
      "plugin:window|get_all_windows": () => [...this.windows],
      "plugin:webview|create_webview_window": (args) => {
        this.windows.add((args as { options: { label: string } }).options.label);
        return null;
      },
      "plugin:window|close": (args) => {
        this.windows.delete(String(args.label));
        return null;
      },
      "plugin:app|version": () => "0.1.28",
      "microphone_permission_status": () => 3,
    };
    for (const [cmd, handler] of Object.entries({ ...own, ...engine?.commands })) {
      this.commands.set(cmd, handler as EngineCommand);
    }
  }

  static async attach(page: Page, options: DesktopHostOptions = {}): Promise<DesktopHost> {
    const host = new DesktopHost(page, options.label ?? "main", options.engine);
    for (const [cmd, handler] of Object.entries(options.commands ?? {})) host.handle(cmd, handler);
    await page.exposeFunction(INVOKE_BINDING, (cmd: string, args: unknown) =>
      host.answer(cmd, args),
    );
    await page.addInitScript(installBridge, { label: host.label, binding: INVOKE_BINDING });
    return host;
  }

  /** Answers `cmd` with `handler` from now on (a throw is the command's rejection). */
  handle(cmd: string, handler: HostCommand): this {
    this.commands.set(cmd, handler);
    return this;
  }

  /** Records the call and answers it; a command the host does not know answers null, as the
   *  window commands of a desktop host that change nothing a page can see. */
  private async answer(cmd: string, args: unknown): Promise<Answer> {
    this.calls.push({ cmd, args });
    const handler = this.commands.get(cmd);
    try {
      const value = handler ? await handler((args ?? {}) as Record<string, unknown>) : null;
      if (value instanceof ArrayBuffer) return { bytesAt: await offerBytes(value) };
      return { value: value ?? null };
    } catch (error) {
      return { error: typeof error === "string" ? error : String(error) };
    }
  }

  /** The arguments of every call of `cmd`, in order. */
  argsOf(cmd: string): unknown[] {
    return this.calls.filter((call) => call.cmd === cmd).map((call) => call.args);
  }

  /** Delivers an event to the page's listeners, as the host does for an event of any window. */
  async emit(event: string, payload: unknown = null): Promise<void> {
    await this.page.evaluate(
      ({ event, payload }) =>
        (
          window as unknown as { __velkaHostDeliver: (event: string, payload: unknown) => void }
        ).__velkaHostDeliver(event, payload),
      { event, payload },
    );
  }
}
