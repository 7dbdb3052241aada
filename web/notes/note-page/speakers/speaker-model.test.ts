import { describe, expect, it } from "vitest";
import { speakerName } from "../note-records";
import {
  applySpeakerName,
  formatClipTime,
  pickSpeakerClips,
  speakerNamesInUse,
} from "./speaker-model";

const u = (speaker: string | null, text: string, start: number) => ({
  speaker,
  text,
  start,
  end: start + 2,
});

describe("speaker keys", () => {
  const labels = { A: "Grace", A__7: "Ada", B__2: "Linus", C: "", C__1: "", D: "Eve", D__5: "" };
  it.each([
    ["A", 7, "Ada"],
    ["A", 3, "Grace"],
    ["B", 2, "Linus"],
    ["B", 4, "B"],
    // An empty stored name counts as none.
    ["C", 1, "C"],
    ["C", 2, "C"],
    ["D", 5, "Eve"],
  ])("%s at utterance %i shows %s", (speaker, index, name) => {
    expect(speakerName(labels, speaker, index)).toBe(name);
  });

  it.each([
    ["one utterance", { A: "Grace" }, false, { A: "Grace", A__7: "Eve" }],
    [
      "all, dropping single names",
      { A__3: "x", A__7: "y", AB__1: "z" },
      true,
      { AB__1: "z", A: "Eve" },
    ],
    ["one over a name for all", { A: "Grace" }, false, { A: "Grace", A__7: "Eve" }],
  ])("naming %s", (_name, before, all, after) => {
    expect(applySpeakerName(before, "A", 7, "Eve", all)).toEqual(after);
  });

  it("lists each shown name once, in order of first appearance", () => {
    const utterances = [u("A", "x", 0), u("B", "x", 1), u("A", "x", 2), u("C", "x", 3)];
    const labels = { B: "Grace", C: "Grace" };
    expect(speakerNamesInUse(utterances, (s, i) => speakerName(labels, s, i))).toEqual([
      "A",
      "Grace",
    ]);
    expect(speakerNamesInUse(null, (s) => s)).toEqual([]);
  });
});

describe("pickSpeakerClips", () => {
  it("keeps a speaker's three longest passages in time order, the earlier on a tie", () => {
    const groups = pickSpeakerClips([
      u("A", "a bit longer", 0),
      u("A", "short", 5),
      u("A", "the longest one here", 10),
      u("A", "tie of len", 15),
      u("A", "tie of lem", 20),
    ]);
    expect(groups).toHaveLength(1);
    expect(groups[0].clips.map((clip) => [clip.id, clip.text])).toEqual([
      ["0", "a bit longer"],
      ["2", "the longest one here"],
      ["3", "tie of len"],
    ]);
  });

  it("orders speakers by first appearance, skipping blank speakers and speakers without text", () => {
    const groups = pickSpeakerClips([
      u(" B ", "  ", 0),
      u(null, "nobody", 1),
      u("A", "  hello  ", 2),
      u("  ", "blank", 3),
      u("B", "later text", 4),
      u("C", "", 5),
    ]);
    expect(
      groups.map((group) => [group.key, group.firstIndex, group.clips.map((c) => c.text)]),
    ).toEqual([
      ["B", 0, ["later text"]],
      ["A", 2, ["hello"]],
    ]);
  });
});

describe("formatClipTime", () => {
  it.each([
    [75.9, "01:15"],
    [3725, "62:05"],
    [-3, "00:00"],
    [6000, "100:00"],
  ])("%d s reads %s", (seconds, label) => {
    expect(formatClipTime(seconds)).toBe(label);
  });
});
