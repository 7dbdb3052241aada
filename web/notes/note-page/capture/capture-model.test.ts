import { describe, expect, it } from "vitest";
import {
  buildDisplayList,
  createUtteranceLocator,
  formatMarkerTime,
  formatTimestamp,
  sortMarkers,
  transcriptCopyText,
  utterancePosition,
} from "./capture-model";

const u = (start: number, end: number, speaker = "A", text = `at ${start}`) => ({
  speaker,
  text,
  start,
  end,
});
const marker = (id: string, timestamp_sec: number) => ({ id, timestamp_sec });

describe("formatTimestamp", () => {
  it.each([
    [3725.9, "01:02:05"],
    [59.9, "00:59"],
    [4500, "01:15:00"],
    [0, "00:00"],
    [89.6, "01:29"],
  ])("%d s reads %s", (seconds, label) => {
    expect(formatTimestamp(seconds)).toBe(label);
  });

  it("rounds a marker's time: 89.6 s reads 01:30", () => {
    expect(formatMarkerTime(marker("m", 89.6))).toBe("01:30");
  });
});

describe("buildDisplayList", () => {
  const utterances = [u(0, 5), u(5, 10), u(10, 15)];
  const layout = (markers: ReturnType<typeof marker>[]) =>
    buildDisplayList(utterances, sortMarkers(markers))?.map((entry) =>
      entry.kind === "marker" ? entry.marker.id : entry.index,
    );

  it.each([
    ["a marker at an utterance's start stands before it", [marker("m", 5)], [0, "m", 1, 2]],
    [
      "markers after the last start follow it",
      [marker("z", 99), marker("y", 12)],
      [0, 1, 2, "y", "z"],
    ],
    ["markers in time order", [marker("b", 7), marker("a", 3)], [0, "a", 1, "b", 2]],
    ["a marker before the first utterance", [marker("m", -1)], ["m", 0, 1, 2]],
  ])("%s", (_name, markers, expected) => {
    expect(layout(markers)).toEqual(expected);
  });

  it("is none without utterances", () => {
    expect(buildDisplayList([], [marker("m", 1)])).toBeNull();
    expect(buildDisplayList(null, [])).toBeNull();
  });
});

describe("utterancePosition", () => {
  const entries = buildDisplayList(
    [u(0, 5), u(5, 10), u(10, 15), u(15, 20)],
    sortMarkers([marker("a", -1), marker("b", 7), marker("c", 8), marker("z", 99)]),
  )!;
  it.each([
    ["the first, after a marker before it", 0, 1],
    ["one after a marker", 1, 2],
    ["one after two markers", 2, 5],
    ["the last, before a trailing marker", 3, 6],
    ["one past the end", 4, null],
    ["a negative index", -1, null],
  ])("finds %s", (_name, index, position) => {
    expect(utterancePosition(entries, index)).toBe(position);
    if (position !== null) expect(entries[position]).toMatchObject({ index });
  });
});

describe("the utterance at a time", () => {
  const ordered = [u(2, 5), u(5, 8), u(10, 12), u(11, 20)];
  it.each([
    ["inside one", 6, 1],
    ["in a gap: the earlier", 9, 1],
    ["before the first: the first", 0.5, 0],
    ["at an end: the next", 5, 1],
    ["overlapping: the first still running", 11.5, 2],
    ["past the end: the last started", 30, 3],
  ])("%s", (_name, t, expected) => {
    expect(createUtteranceLocator(ordered)(t)).toBe(expected);
  });

  it("finds the first still running when an earlier utterance outlasts later ones", () => {
    const locate = createUtteranceLocator([u(0, 100), u(10, 12), u(20, 22)]);
    expect([locate(11), locate(50)]).toEqual([0, 0]);
  });

  it("answers the same for a transcript out of time order", () => {
    const shuffled = [u(5, 8), u(2, 5), u(10, 12)];
    const locate = createUtteranceLocator(shuffled);
    expect([locate(6), locate(3), locate(9), locate(1)]).toEqual([0, 1, 1, 0]);
  });

  it("is none without utterances", () => {
    expect(createUtteranceLocator([])(3)).toBeNull();
  });

  it("reads the utterances on its first look-up only, not when made", () => {
    let reads = 0;
    const counted = ordered.map((utterance) => ({
      ...utterance,
      get start() {
        reads++;
        return utterance.start;
      },
    }));
    const locate = createUtteranceLocator(counted);
    expect(reads).toBe(0);
    expect(locate(6)).toBe(1);
    const afterIndexing = reads;
    expect([locate(11.5), locate(30)]).toEqual([2, 3]);
    expect(reads).toBe(afterIndexing);
  });
});

describe("transcriptCopyText", () => {
  const utterances = [u(5, 6, "A", "Hello"), u(65, 70, "B", "Hi")];
  it.each([
    [
      "with names",
      (s: string) => (s === "A" ? "Grace" : "Linus"),
      "[00:05] Grace: Hello\n\n[01:05] Linus: Hi",
    ],
    [
      "an empty name left out",
      (s: string) => (s === "A" ? "" : s),
      "[00:05] Hello\n\n[01:05] B: Hi",
    ],
  ])("%s", (_name, displayName, text) => {
    expect(transcriptCopyText(utterances, displayName, "plain")).toBe(text);
  });

  it("copies the plain transcript without utterances, and nothing without either", () => {
    expect(transcriptCopyText([], (s) => s, "plain text")).toBe("plain text");
    expect(transcriptCopyText(null, (s) => s, "")).toBeNull();
  });
});
