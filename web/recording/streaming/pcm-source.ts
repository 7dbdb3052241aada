// The native core's live PCM feed as a streaming audio source: each "velka:recording:pcm-frame"
// event carries 100 ms of 16 kHz mono 16-bit audio as base64, handed on as bytes.
import { listen, type UnlistenFn } from "../../platform/native";
import type { StreamAudioSource } from "./protocol";

export const PCM_FRAME_EVENT = "velka:recording:pcm-frame";

function decodeBase64(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export class BackendPcmAudioSource implements StreamAudioSource {
  readonly format = "pcm16-16k";
  readonly source = "mic";

  private receiver: ((frame: Uint8Array) => void) | null = null;
  private unlisten: UnlistenFn | null = null;
  private starting: Promise<void> | null = null;
  private running = false;
  private paused = false;
  /** Counts `stop` calls, so that a start still in progress can tell it was stopped. */
  private stops = 0;

  onFrame(receiver: (frame: Uint8Array) => void): void {
    this.receiver = receiver;
  }

  async start(): Promise<void> {
    if (this.running) return;
    if (!this.receiver) throw new Error("BackendPcmAudioSource.start() called before onFrame()");
    this.starting ??= this.listenForFrames().finally(() => {
      this.starting = null;
    });
    return this.starting;
  }

  pause(): void {
    this.paused = true;
  }

  resume(): void {
    this.paused = false;
  }

  async stop(): Promise<void> {
    this.stops += 1;
    if (!this.running && !this.unlisten) return;
    try {
      this.unlisten?.();
    } catch {
      // The listener is gone with the page either way.
    }
    this.unlisten = null;
    this.running = false;
    this.paused = false;
  }

  private async listenForFrames(): Promise<void> {
    const stopsBefore = this.stops;
    const unlisten = await listen<{ b64?: unknown }>(PCM_FRAME_EVENT, (event) =>
      this.deliver(event.payload),
    );
    if (this.stops !== stopsBefore) {
      // Stopped while the listener was being put in place.
      unlisten();
      return;
    }
    this.unlisten = unlisten;
    this.running = true;
  }

  private deliver(payload: { b64?: unknown } | null): void {
    const receiver = this.receiver;
    if (this.paused || !receiver) return;
    const text = payload?.b64;
    if (typeof text !== "string" || text === "") return;
    let bytes: Uint8Array;
    try {
      bytes = decodeBase64(text);
    } catch (error) {
      console.warn("[Stream] PCM source could not decode a frame:", error);
      return;
    }
    if (bytes.length > 0) receiver(bytes);
  }
}
