import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  installFakeBridge,
  removeFakeBridge,
  type FakeBridge,
} from "../../platform/native/testing";
import { BackendPcmAudioSource, PCM_FRAME_EVENT } from "./pcm-source";

let bridge: FakeBridge;
let frames: Uint8Array[];
let pcm: BackendPcmAudioSource;

/** 3,200 bytes of little-endian samples 0, 1, 2, …, as the native feed sends them. */
function nativeFrame(): { bytes: Uint8Array; b64: string } {
  const samples = new Int16Array(1600).map((_, i) => i);
  const bytes = new Uint8Array(samples.buffer);
  return { bytes, b64: Buffer.from(bytes).toString("base64") };
}

beforeEach(() => {
  bridge = installFakeBridge();
  frames = [];
  pcm = new BackendPcmAudioSource();
  vi.spyOn(console, "warn").mockImplementation(() => undefined);
});

afterEach(() => removeFakeBridge());

describe("BackendPcmAudioSource", () => {
  it("is the microphone's 16 kHz PCM", () => {
    expect(pcm.format).toBe("pcm16-16k");
    expect(pcm.source).toBe("mic");
  });

  it("throws when started before onFrame", async () => {
    await expect(pcm.start()).rejects.toThrow("start() called before onFrame()");
    expect(bridge.listenerCount(PCM_FRAME_EVENT)).toBe(0);
  });

  it("listens once however often it is started, and hands on the decoded bytes", async () => {
    pcm.onFrame((frame) => frames.push(frame));
    await Promise.all([pcm.start(), pcm.start()]);
    await pcm.start();
    expect(bridge.listenerCount(PCM_FRAME_EVENT)).toBe(1);
    const { bytes, b64 } = nativeFrame();
    expect(b64).toHaveLength(4268);
    bridge.emit(PCM_FRAME_EVENT, { b64 });
    expect(frames).toEqual([bytes]);
  });

  it.each([
    { name: "no b64", payload: {} },
    { name: "an empty b64", payload: { b64: "" } },
    { name: "a b64 that is not text", payload: { b64: 12 } },
    { name: "a null payload", payload: null },
    { name: "a b64 that decodes to nothing", payload: { b64: "==" } },
  ])("drops a frame with $name", async ({ payload }) => {
    pcm.onFrame((frame) => frames.push(frame));
    await pcm.start();
    bridge.emit(PCM_FRAME_EVENT, payload);
    expect(frames).toEqual([]);
  });

  it("drops a frame it cannot decode, with a warning", async () => {
    pcm.onFrame((frame) => frames.push(frame));
    await pcm.start();
    bridge.emit(PCM_FRAME_EVENT, { b64: "not base64!" });
    expect(frames).toEqual([]);
    expect(console.warn).toHaveBeenCalledWith(
      "[Stream] PCM source could not decode a frame:",
      expect.anything(),
    );
  });

  it("drops frames while paused; the last onFrame receives", async () => {
    const earlier: Uint8Array[] = [];
    pcm.onFrame((frame) => earlier.push(frame));
    pcm.onFrame((frame) => frames.push(frame));
    await pcm.start();
    pcm.pause();
    bridge.emit(PCM_FRAME_EVENT, { b64: "AQI=" });
    pcm.resume();
    bridge.emit(PCM_FRAME_EVENT, { b64: "AwQ=" });
    expect(frames).toEqual([new Uint8Array([3, 4])]);
    expect(earlier).toEqual([]);
  });

  it("stops listening on stop, and a stop during start leaves nothing listening", async () => {
    pcm.onFrame((frame) => frames.push(frame));
    await pcm.start();
    await pcm.stop();
    expect(bridge.listenerCount(PCM_FRAME_EVENT)).toBe(0);
    await pcm.stop();

    const starting = pcm.start();
    await pcm.stop();
    await starting;
    expect(bridge.listenerCount(PCM_FRAME_EVENT)).toBe(0);
    await pcm.start();
    expect(bridge.listenerCount(PCM_FRAME_EVENT)).toBe(1);
  });
});
