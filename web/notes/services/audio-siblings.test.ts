import { describe, expect, it } from "vitest";
import { audioSiblingPaths } from "./note-deletion";

describe("audioSiblingPaths", () => {
  it.each([
    [
      "u/take/recording.ogg",
      ["u/take/recording.ogg", "u/take/recording.asr", "u/take/recording.mp3"],
    ],
    [
      "u/take/recording",
      ["u/take/recording", "u/take/recording.asr", "u/take/recording.ogg", "u/take/recording.mp3"],
    ],
    [
      "u/take/recording.wav",
      [
        "u/take/recording.wav",
        "u/take/recording.asr",
        "u/take/recording.ogg",
        "u/take/recording.mp3",
      ],
    ],
    [
      "u/2024.05.01/recording",
      [
        "u/2024.05.01/recording",
        "u/2024.05.01/recording.asr",
        "u/2024.05.01/recording.ogg",
        "u/2024.05.01/recording.mp3",
      ],
    ],
    ["u/a.b.asr", ["u/a.b.asr", "u/a.b.ogg", "u/a.b.mp3"]],
  ])("%s", (path, siblings) => {
    expect(audioSiblingPaths(path)).toEqual(siblings);
  });
});
