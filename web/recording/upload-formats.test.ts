import { afterEach, describe, expect, it, vi } from "vitest";
import { installFakeBridge, removeFakeBridge } from "../platform/native/testing";
import { compressForUpload, mimeForPath } from "./upload-formats";

afterEach(() => removeFakeBridge());

describe("mimeForPath", () => {
  it.each([
    ["/recordings/take.WAV", "audio/wav", "wav"],
    ["/recordings/take.wav.ogg", "audio/ogg", "ogg"],
    ["C:\\imports\\talk.Opus", "audio/ogg", "opus"],
    ["/imports/song.m4a", "audio/mp4", "m4a"],
    ["/imports/memo.aif", "audio/aiff", "aif"],
    ["/imports/voice.caf", "audio/x-caf", "caf"],
  ])("%s is %s", (path, mime, extension) => {
    expect(mimeForPath(path)).toEqual({ mime, extension });
  });

  it.each(["/imports/notes.txt", "/imports/noextension", "/imports/odd.constructor"])(
    "refuses %s",
    (path) => {
      expect(() => mimeForPath(path)).toThrow(`Unsupported desktop audio format: ${path}`);
    },
  );
});

describe("compressForUpload", () => {
  it("asks the engine for the Ogg beside the WAV and names its format", async () => {
    const bridge = installFakeBridge({
      commands: {
        compress_recording_file_opus: () => ({
          filePath: "/recordings/take.ogg",
          durationSec: 61.5,
          fileSize: 246_000,
          sampleRate: 48_000,
        }),
      },
    });
    await expect(compressForUpload("/recordings/take.wav")).resolves.toEqual({
      filePath: "/recordings/take.ogg",
      fileSize: 246_000,
      durationSec: 61.5,
      sampleRate: 48_000,
      mime: "audio/ogg",
      extension: "ogg",
      codec: "opus",
    });
    expect(bridge.argsOf("compress_recording_file_opus")).toEqual([
      { path: "/recordings/take.wav" },
    ]);
  });

  it("raises the engine's text as an error and logs it", async () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    installFakeBridge({
      commands: {
        compress_recording_file_opus: () => {
          throw "WAV is empty (no audio samples)";
        },
      },
    });
    const failure = compressForUpload("/recordings/empty.wav");
    await expect(failure).rejects.toThrow(new Error("WAV is empty (no audio samples)"));
    expect(warn).toHaveBeenCalledWith(
      "[compress] Opus encode failed:",
      "WAV is empty (no audio samples)",
    );
  });
});
