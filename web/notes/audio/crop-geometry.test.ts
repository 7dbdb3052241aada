import { describe, expect, it } from "vitest";
import {
  computeWaveformPeaks,
  cropTimeToX,
  cropXToTime,
  dragCropEnd,
  dragCropStart,
  formatCropTime,
  pickCropDragTarget,
  waveformPeaksFromSamples,
} from "./crop-geometry";

describe("formatCropTime", () => {
  it.each([
    [5, "0:05"],
    [65, "1:05"],
    [3665, "1:01:05"],
    [59.6, "1:00"],
    [-4, "0:00"],
    [3599.4, "59:59"],
  ])("%d s reads %s", (seconds, label) => {
    expect(formatCropTime(seconds)).toBe(label);
  });
});

describe("track geometry", () => {
  // A 214 px track leaves 200 px between the handles' insets of 7 px.
  const WIDTH = 214;
  const selection = { start: 20, end: 60, duration: 100 };

  it("maps times and pointer positions through the 7 px insets", () => {
    expect(cropTimeToX(0, 100, WIDTH)).toBe(7);
    expect(cropTimeToX(100, 100, WIDTH)).toBe(207);
    expect(cropXToTime(107, 100, WIDTH)).toBe(50);
    expect(cropXToTime(0, 100, WIDTH)).toBe(0);
    expect(cropXToTime(500, 100, WIDTH)).toBe(100);
    expect(cropXToTime(10, 100, 5)).toBe(100);
  });

  it.each([
    // The start handle (20 s) sits at 47 px, the end handle (40 s) at 87 px.
    [19, "start"],
    [18, "playhead"],
    [67, "start"],
    [68, "end"],
    [115, "end"],
    [116, "playhead"],
  ])("a pointer at %d px grabs the %s", (x, target) => {
    expect(pickCropDragTarget(x, { start: 20, end: 40, duration: 100 }, WIDTH)).toBe(target);
  });

  it("keeps the handles 1 s apart and inside the clip", () => {
    expect(dragCropStart(59.5, selection)).toBe(59);
    expect(dragCropStart(-3, selection)).toBe(0);
    expect(dragCropEnd(20.2, selection)).toBe(21);
    expect(dragCropEnd(140, selection)).toBe(100);
  });

  it("leaves a clip under 1 s whole", () => {
    const short = { start: 0, end: 0.6, duration: 0.6 };
    expect(dragCropStart(0.4, short)).toBe(0);
    expect(dragCropEnd(0.1, short)).toBe(0.6);
  });
});

describe("waveform peaks", () => {
  it("scales peaks by the 96th-smallest and shapes them by the power 0.65", () => {
    const samples = new Float32Array(100 * 400);
    for (let bar = 0; bar < 100; bar++)
      samples.fill(bar < 96 ? 0.1 : 0.4, bar * 400, bar * 400 + 400);
    samples[5 * 400] = -0.025;
    samples.fill(0.025, 5 * 400, 6 * 400);
    const heights = waveformPeaksFromSamples(samples);
    expect(heights).toHaveLength(100);
    expect(heights[0]).toBe(1);
    expect(heights[99]).toBe(1);
    expect(heights[5]).toBeCloseTo(0.25 ** 0.65, 6);
  });

  it("leaves bars past the end of a very short file at 0", () => {
    const heights = waveformPeaksFromSamples(Float32Array.from([0.5, -0.5, 0.5]));
    expect(heights.slice(0, 3)).toEqual([0, 0, 0].map(() => expect.any(Number)));
    expect(heights.slice(3).every((height) => height === 0)).toBe(true);
  });

  it("decodes a copy and answers flat bars when decoding fails", async () => {
    const bytes = Uint8Array.from([1, 2, 3]);
    const seen: ArrayBuffer[] = [];
    const decoded = await computeWaveformPeaks(bytes, async (data) => {
      seen.push(data);
      return { getChannelData: () => new Float32Array(1000).fill(0.5) };
    });
    expect(decoded.every((height) => height === 1)).toBe(true);
    expect(seen[0]).not.toBe(bytes.buffer);
    const flat = await computeWaveformPeaks(bytes, () => Promise.reject(new Error("no")));
    expect(flat).toEqual(Array(100).fill(0.25));
  });
});
