import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../tools/service-standin";
import { PASSWORD, startPageStandin, stopPageStandin } from "../../platform/service/page-standin";
import { noteAudioObjectPath } from "./note-audio";
import { asrToOgg } from "./ogg-opus";

describe("noteAudioObjectPath", () => {
  it.each([
    ["u/take/recording.ogg", "upload", "u/take/recording.ogg"],
    ["u/take/recording.ogg", null, "u/take/recording.ogg"],
    ["u/take/recording.ogg", "ble", "u/take/recording.asr"],
    ["u/take/recording", "ble", "u/take/recording.asr"],
    ["u/2024.05.01/recording", "ble", "u/2024.05.01/recording.asr"],
    ["u/take/recording.ASR", "ble", "u/take/recording.ASR"],
    ["u/take/recording.asr", "ble", "u/take/recording.asr"],
  ])("%s from %s is fetched as %s", (storage_path, source, expected) => {
    expect(noteAudioObjectPath({ storage_path, source })).toBe(expected);
  });
});

describe("fetchNoteAudioBytes", () => {
  let standin: Standin;
  let ada: string;
  const asr = Uint8Array.from({ length: 160 }, (_, i) => i);

  beforeAll(async () => {
    standin = await startPageStandin();
  });
  afterAll(() => stopPageStandin(standin));

  beforeEach(() => {
    standin.control.reset();
    ada = standin.control.addUser({ email: "ada@example.com", password: PASSWORD }).id;
    standin.control.putObject("audio", `${ada}/take/recording.ogg`, Buffer.from("ogg bytes"), {
      owner: ada,
    });
    standin.control.putObject("audio", `${ada}/take/recording.asr`, Buffer.from(asr), {
      owner: ada,
    });
    vi.resetModules();
  });

  async function signedIn() {
    const { serviceClient } = await import("../../platform/service/client");
    await serviceClient.auth.signInWithPassword({ email: "ada@example.com", password: PASSWORD });
    return import("./note-audio");
  }

  it("answers stored audio as fetched", async () => {
    const { fetchNoteAudioBytes } = await signedIn();
    const bytes = await fetchNoteAudioBytes({ storage_path: `${ada}/take/recording.ogg` });
    expect(Buffer.from(bytes).toString()).toBe("ogg bytes");
  });

  it("fetches a device's packets from the .asr object and wraps them into Ogg", async () => {
    const { fetchNoteAudioBytes } = await signedIn();
    const bytes = await fetchNoteAudioBytes({
      storage_path: `${ada}/take/recording.ogg`,
      source: "ble",
    });
    expect(bytes).toEqual(asrToOgg(asr));
  });

  it.each([
    ["the signing fails", "/storage/v1/object/sign/", 500, "signing broke"],
    ["the download fails", "/storage/v1/object/sign/audio/", 404, "Could not download audio."],
  ])("rejects when %s", async (_name, match, status, message) => {
    const { fetchNoteAudioBytes } = await signedIn();
    const method = status === 500 ? "POST" : "GET";
    standin.control.injectFault({ match, method, status, body: { message: "signing broke" } });
    await expect(
      fetchNoteAudioBytes({ storage_path: `${ada}/take/recording.ogg` }),
    ).rejects.toThrow(message);
  });

  it("passes on the wrapping's error for packets of a wrong length", async () => {
    standin.control.putObject("audio", `${ada}/odd.asr`, Buffer.alloc(81), { owner: ada });
    const { fetchNoteAudioBytes } = await signedIn();
    await expect(
      fetchNoteAudioBytes({ storage_path: `${ada}/odd.asr`, source: "ble" }),
    ).rejects.toThrow("ASR byte length 81 is not a multiple of 80.");
  });
});
