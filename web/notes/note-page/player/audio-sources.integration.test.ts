import { act, renderHook, waitFor } from "@testing-library/react";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Standin } from "../../../../tools/service-standin";
import {
  resetWithUser,
  signInPageClient,
  startPageStandin,
  stopPageStandin,
} from "../../../platform/service/page-standin";
import { installFakeMediaElement, mediaCalls, reportLength } from "../../audio/fake-media-element";
import { asrToOgg } from "../../audio/ogg-opus";
import { locateNoteTime, segmentOffsets } from "./audio-sources";

describe("merged parts", () => {
  it.each([
    ["30 s and 45 s parts", [30, 45, 10], [0, 30, 75]],
    ["a part without a length adds 0", [30, null, 10], [0, 30, 30]],
    ["no parts", [], []],
  ])("%s start at their offsets", (_name, lengths, offsets) => {
    expect(segmentOffsets(lengths.map((durationSec) => ({ durationSec })))).toEqual(offsets);
  });

  it.each([
    [40, { index: 1, local: 10 }],
    [30, { index: 1, local: 0 }],
    [29.9, { index: 0, local: 29.9 }],
    [500, { index: 2, local: 425 }],
    [-2, { index: 0, local: 0 }],
  ])("time %d of the note plays in %j", (t, expected) => {
    expect(locateNoteTime(t, [0, 30, 75])).toEqual(expected);
  });
});

describe("a note's audio sources against the service", () => {
  let standin: Standin;
  let ada: string;
  const asr = Uint8Array.from({ length: 160 }, (_, i) => i);
  let made: Blob[];

  beforeAll(async () => {
    standin = await startPageStandin();
  });
  afterAll(() => stopPageStandin(standin));

  beforeEach(async () => {
    ada = resetWithUser(standin);
    made = [];
    let next = 0;
    URL.createObjectURL = vi.fn((blob: Blob) => {
      made.push(blob);
      return `blob:made-${++next}`;
    });
    URL.revokeObjectURL = vi.fn();
    for (const name of ["a.ogg", "b.ogg", "c.ogg", "d.asr"]) {
      const bytes = name.endsWith(".asr") ? Buffer.from(asr) : Buffer.from(`ogg ${name}`);
      standin.control.putObject("audio", `${ada}/${name}`, bytes, { owner: ada });
    }
    vi.resetModules();
    await signInPageClient();
  });

  const audioRow = (id: string, path: string, extra: Record<string, unknown> = {}) => ({
    id,
    user_id: ada,
    storage_path: `${ada}/${path}`,
    ...extra,
  });
  const ids = {
    a: "00000000-0000-4000-8000-00000000000a",
    b: "00000000-0000-4000-8000-00000000000b",
    c: "00000000-0000-4000-8000-00000000000c",
    d: "00000000-0000-4000-8000-00000000000d",
    gone: "00000000-0000-4000-8000-0000000000ff",
  };
  function seedRows() {
    return standin.control.insertRows("audio_files", [
      audioRow(ids.a, "a.ogg", { duration_sec: 30 }),
      audioRow(ids.b, "b.ogg", { duration_sec: 45, audio_deleted: true }),
      audioRow(ids.c, "c.ogg", { duration_sec: 45 }),
      audioRow(ids.d, "d.ogg", { source: "ble", duration_sec: 0.04 }),
    ]);
  }

  it("signs a stored recording and wraps device audio into an object URL", async () => {
    const rows = seedRows();
    const { prepareNoteAudio } = await import("./audio-sources");
    const objectUrls = new Set<string>();
    const single = await prepareNoteAudio({ id: "n", audio_files: rows[0] }, objectUrls);
    expect(single.url).toMatch(/\/storage\/v1\/object\/sign\/audio\/.*a\.ogg\?token=/);
    expect(single.durationSec).toBe(30);
    const device = await prepareNoteAudio({ id: "n", audio_files: rows[3] }, objectUrls);
    expect(device.url).toBe("blob:made-1");
    expect([...objectUrls]).toEqual(["blob:made-1"]);
    expect(made[0].type).toBe("audio/ogg; codecs=opus");
    const wrapped = await new Promise<ArrayBuffer>((resolve) => {
      const reader = new FileReader();
      reader.onload = () => resolve(reader.result as ArrayBuffer);
      reader.readAsArrayBuffer(made[0]);
    });
    expect(new Uint8Array(wrapped)).toEqual(asrToOgg(asr));
  });

  it("numbers the playable parts of a merged note, skipping missing and deleted ones", async () => {
    seedRows();
    const { prepareNoteAudio } = await import("./audio-sources");
    const prepared = await prepareNoteAudio(
      { id: "n", audio_file_ids: [ids.c, ids.gone, ids.b, ids.a] },
      new Set(),
    );
    expect(prepared.segments.map(({ id, label, durationSec }) => [id, label, durationSec])).toEqual(
      [
        [ids.c, "Recording 1", 45],
        [ids.a, "Recording 2", 30],
      ],
    );
    expect(prepared.error).toBeNull();
  });

  it("leaves out a part that fails and plays the one left like a single recording", async () => {
    seedRows();
    standin.control.injectFault({
      match: "/object/sign/audio/",
      method: "POST",
      status: 500,
      skip: 1,
    });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { prepareNoteAudio } = await import("./audio-sources");
    const prepared = await prepareNoteAudio({ id: "n", audio_file_ids: [ids.a, ids.c] }, new Set());
    expect(prepared.segments).toEqual([]);
    expect(prepared.url).toMatch(/a\.ogg/);
    expect(prepared.durationSec).toBe(30);
    expect(prepared.error).toBe("Some device audio could not be prepared for playback.");
    expect(warn.mock.calls[0][0]).toBe("[note] failed to resolve audio segment:");
  });

  it("reports a single recording that cannot be prepared", async () => {
    const rows = seedRows();
    standin.control.injectFault({ match: "/object/sign/audio/", method: "POST", status: 500 });
    vi.spyOn(console, "warn").mockImplementation(() => {});
    const { prepareNoteAudio } = await import("./audio-sources");
    expect(await prepareNoteAudio({ id: "n", audio_files: rows[0] }, new Set())).toEqual({
      url: null,
      durationSec: null,
      segments: [],
      error: "Device audio could not be prepared for playback.",
    });
  });

  it("logs why device audio could not be prepared, with the playback texts", async () => {
    const rows = seedRows();
    standin.control.injectFault({ match: "/object/sign/audio/", method: "GET", status: 404 });
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const { prepareNoteAudio } = await import("./audio-sources");
    const prepared = await prepareNoteAudio({ id: "n", audio_files: rows[3] }, new Set());
    expect(prepared.error).toBe("Device audio could not be prepared for playback.");
    expect(warn).toHaveBeenCalledWith(
      "[note] failed to resolve audio:",
      new Error("Could not download ASR audio (404)."),
    );
  });

  it("seeks across merged parts once the part's player is ready", async () => {
    seedRows();
    installFakeMediaElement();
    const { useNoteAudio } = await import("./use-note-audio");
    const note = { id: "merged", audio_file_ids: [ids.a, ids.c] };
    const { result } = renderHook(() => useNoteAudio(note));
    await waitFor(() => expect(result.current.segments).toHaveLength(2));
    const element = document.createElement("audio");
    result.current.audioRef.current = element;
    expect(result.current.timestampsPlayable).toBe(true);

    act(() => result.current.seekTo(40));
    expect(result.current.currentIndex).toBe(1);
    expect(mediaCalls.played).toBe(0);
    expect(result.current.toNoteTime(5)).toBe(35);
    act(() => result.current.onPlayerReady());
    expect([element.currentTime, mediaCalls.played]).toEqual([10, 1]);
    act(() => result.current.onPlayerReady());
    expect(mediaCalls.played).toBe(1);

    act(() => result.current.seekTo(12));
    expect([result.current.currentIndex, element.currentTime]).toEqual([0, 10]);
    act(() => result.current.selectSegment(1));
    act(() => result.current.onPlayerReady());
    expect(element.currentTime).toBe(10);
  });

  it("plays a time of a single recording at once, or once its player has read the stream's start", async () => {
    const rows = seedRows();
    installFakeMediaElement();
    const { useNoteAudio } = await import("./use-note-audio");
    const note = { id: "single", audio_files: rows[0] };
    const { result } = renderHook(() => useNoteAudio(note));
    await waitFor(() => expect(result.current.url).toBeTruthy());
    const element = document.createElement("audio");
    result.current.audioRef.current = element;

    act(() => result.current.seekTo(12));
    expect([element.currentTime, mediaCalls.played]).toEqual([0, 0]);
    reportLength(element, 30);
    act(() => result.current.onPlayerReady());
    expect([element.currentTime, mediaCalls.played]).toEqual([12, 1]);

    act(() => result.current.seekTo(3));
    expect([element.currentTime, mediaCalls.played]).toEqual([3, 2]);
    act(() => result.current.onPlayerReady());
    expect(mediaCalls.played).toBe(2);
  });

  it("releases the object URLs of a note when it is left", async () => {
    const rows = seedRows();
    const { useNoteAudio } = await import("./use-note-audio");
    const note = { id: "device", audio_files: rows[3] };
    const { result, unmount } = renderHook(() => useNoteAudio(note));
    await waitFor(() => expect(result.current.url).toBe("blob:made-1"));
    expect(result.current.singlePlayable).toBe(true);
    unmount();
    expect(URL.revokeObjectURL).toHaveBeenCalledWith("blob:made-1");
  });
});
