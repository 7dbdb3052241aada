// The note record's rules: status, structured transcript and speaker-name shapes, and when the
// transcription may run again.
import { describe, expect, it, vi } from "vitest";
import {
  canRetranscribe,
  checkedMarkers,
  checkedNote,
  noteStatus,
  speakerLabelMap,
  speakerName,
  structuredUtterances,
  type AudioFile,
  type Note,
} from "./note-records";

const utterance = { speaker: "A", start: 0, end: 1, text: "Hi" };

describe("the note record", () => {
  it.each([
    ["", "ready"],
    [null, "ready"],
    ["pending", "pending"],
    ["failed", "failed"],
  ])("reads status %j as %s", (status, shown) => {
    expect(noteStatus({ status })).toBe(shown);
  });

  it.each([
    ["an object with utterances", { utterances: [utterance] }, [utterance]],
    ["an array", [utterance], null],
    ["an object without utterances", { words: [] }, null],
    ["utterances that are not a list", { utterances: "A: Hi" }, null],
    ["null", null, null],
  ])("takes %s as the structured transcript or none", (_case, json, utterances) => {
    expect(structuredUtterances(json)).toEqual(utterances);
  });

  it.each([
    ["an object", { A: "Ada" }, { A: "Ada" }],
    ["an array", ["Ada"], {}],
    ["text", "Ada", {}],
    ["null", null, {}],
    [
      "an object with names that are not texts",
      { A: "Ada", B: { name: "Bo" }, C: null },
      { A: "Ada" },
    ],
  ])("reads speaker labels stored as %s", (_case, stored, map) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    expect(speakerLabelMap(stored)).toEqual(map);
    warn.mockRestore();
  });

  it("checks a note's speaker names once as it enters, naming the note", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    const checked = checkedNote({ id: "n9", speaker_labels: { A: "Ada", B: 4 } });
    expect(checked).toEqual({ id: "n9", speaker_labels: { A: "Ada" } });
    expect(warn).toHaveBeenCalledExactlyOnceWith(
      "[records] notes n9: dropped 1 of 2 malformed entries",
    );
    warn.mockRestore();
  });

  const marker = {
    id: "m1",
    note_id: "n1",
    timestamp_sec: 12,
    type: "image",
    label: null,
    image_storage_path: "u/m1.png",
    color: null,
  };
  it.each<[string, unknown, number]>([
    ["a well-formed marker", [marker], 1],
    ["a marker without a time", [{ ...marker, timestamp_sec: null }], 0],
    ["a marker whose time is text", [{ ...marker, timestamp_sec: "12" }], 0],
    ["a marker whose label is an object", [{ ...marker, label: { text: "x" } }], 0],
    ["null beside a marker", [null, marker], 1],
    ["no list", { markers: [marker] }, 0],
  ])("keeps markers of %s", (_case, rows, kept) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => undefined);
    expect(checkedMarkers(rows, "n1")).toHaveLength(kept);
    warn.mockRestore();
  });

  it("names an utterance by its own name, then the speaker's, then the raw label", () => {
    const labels = { A: "Ada", A__2: "Grace", B__1: "" };
    expect([speakerName(labels, "A", 2), speakerName(labels, "A", 0)]).toEqual(["Grace", "Ada"]);
    expect(speakerName(labels, "B", 1)).toBe("B");
  });

  const audio: AudioFile = {
    id: "f1",
    storage_path: "u/a.ogg",
    duration_sec: 3,
    audio_deleted: false,
    source: "mic",
  };
  const note = (change: Partial<Note>): Note => ({
    id: "n1",
    user_id: "u",
    title: null,
    status: "ready",
    transcript: null,
    transcript_json: null,
    speaker_labels: null,
    audio_file_id: "f1",
    audio_file_ids: null,
    source_note_id: null,
    audio_files: audio,
    ...change,
  });

  it.each([
    ["a ready note with audio", {}, true],
    ["a failed one", { status: "failed" }, true],
    ["one being processed", { status: "processing" }, false],
    ["a merged note", { audio_file_ids: ["f1", "f2"] }, false],
    ["a note of one listed recording", { audio_file_ids: ["f1"] }, true],
    ["deleted audio", { audio_files: { ...audio, audio_deleted: true } }, false],
    ["no audio", { audio_files: null }, false],
  ])("offers retranscribing for %s: %s", (_case, change, offered) => {
    expect(canRetranscribe(note(change))).toBe(offered);
  });
});
