import { Blob as NodeBlob } from "node:buffer";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../tools/service-standin";
import {
  resetWithUser,
  signInPageClient,
  startPageStandin,
  stopPageStandin,
} from "../../platform/service/page-standin";
import { canCropNote } from "./crop-flow";
import { writeCroppedOggOpus } from "./ogg-crop";

describe("canCropNote", () => {
  const audio = { id: "a", storage_path: "u/a.ogg" };
  it.each([
    ["one recording", { audio_file_ids: ["a"], audio_files: audio }, true],
    ["no id list", { audio_files: audio }, true],
    ["a merged note", { audio_file_ids: ["a", "b"], audio_files: audio }, false],
    ["no audio record", { audio_file_ids: ["a"], audio_files: null }, false],
    ["deleted audio", { audio_files: { ...audio, audio_deleted: true } }, false],
  ])("%s: %s", (_name, note, offered) => {
    expect(canCropNote(note)).toBe(offered);
  });
});

describe("the crop flow against the service", () => {
  let standin: Standin;
  let ada: string;
  const clip = {
    bytes: writeCroppedOggOpus(
      [new Uint8Array(80)],
      { channels: 1, preSkip: 0, inputRate: 16000 },
      960,
      5,
    ),
    durationSec: 0,
  };

  beforeAll(async () => {
    standin = await startPageStandin();
  });
  afterAll(() => stopPageStandin(standin));
  beforeEach(() => {
    ada = resetWithUser(standin);
    vi.resetModules();
  });

  it("uploads the clip to the user's folder and answers the new pending note", async () => {
    await signInPageClient();
    const { createNoteFromCrop } = await import("./crop-flow");
    const { uploadBlobResumable } = await import("../../recording/upload");
    const uploaded: Array<[string, number, string]> = [];
    // Node's fetch sends its own blobs, as the web view sends its own; jsdom's reach it empty.
    const noteId = await createNoteFromCrop(
      clip,
      () => "clip-1",
      (blob, objectPath, contentType) => {
        uploaded.push([blob.type, blob.size, contentType]);
        const bytes = new NodeBlob([clip.bytes], { type: blob.type }) as unknown as Blob;
        return uploadBlobResumable(bytes, objectPath, contentType);
      },
    );
    expect(uploaded).toEqual([["audio/ogg", clip.bytes.length, "audio/ogg"]]);
    const path = `${ada}/clip-1/recording.ogg`;
    expect(Buffer.from(standin.control.objectBytes("audio", path))).toEqual(
      Buffer.from(clip.bytes),
    );
    const [note] = standin.control.rows("notes");
    expect(note).toMatchObject({ id: noteId, status: "pending", created_via: "desktop" });
    expect(standin.control.rows("audio_files")).toEqual([
      expect.objectContaining({
        storage_path: path,
        source: "upload",
        duration_sec: 1,
        file_size_bytes: clip.bytes.length,
        mime_type: "audio/ogg",
      }),
    ]);
  });

  it.each([
    [
      "a refusal with the function's own text",
      { status: 400, body: { error: "Quota reached" } },
      "Quota reached",
    ],
    ["an answer without a note id", { body: {} }, "No noteId returned from server"],
  ])("fails on %s", async (_name, answer, message) => {
    await signInPageClient();
    standin.control.scriptFunction("create-note-from-upload", answer);
    const { createNoteFromCrop } = await import("./crop-flow");
    const stored = async () => {};
    await expect(createNoteFromCrop(clip, undefined, stored)).rejects.toThrow(message);
  });

  it("fails without a signed-in user", async () => {
    const { createNoteFromCrop } = await import("./crop-flow");
    await expect(createNoteFromCrop(clip)).rejects.toThrow("Not authenticated");
  });

  it("downloads the note's audio with its recorded length", async () => {
    standin.control.putObject("audio", `${ada}/t/recording.ogg`, Buffer.from("OggS!"), {
      owner: ada,
    });
    await signInPageClient();
    const { fetchCropSource } = await import("./crop-flow");
    const source = await fetchCropSource({ storage_path: `${ada}/t/recording.ogg` });
    expect([Buffer.from(source.oggBytes).toString(), source.durationSec]).toEqual(["OggS!", 0]);
    await expect(fetchCropSource({ storage_path: `${ada}/t/missing.ogg` })).rejects.toThrow();
  });
});
