import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import {
  buildOggPage,
  cropOggOpus,
  granulesPerPacket,
  OggOpusCropError,
  parseOggOpus,
  planAudioPages,
  randomOggSerial,
  writeCroppedOggOpus,
} from "./ogg-crop";
import { asrToOgg, buildOpusHead, buildOpusTags } from "./ogg-opus";
import { readOggPages } from "./ogg-test-support";

const HEAD = { channels: 2, preSkip: 312, inputRate: 44100 };

/** A page as a source may write it: any flags and lacing, the checksum left 0. */
function rawPage(flags: number, granule: bigint, lacing: number[], data: Uint8Array) {
  const page = new Uint8Array(27 + lacing.length + data.length);
  const view = new DataView(page.buffer);
  page.set([0x4f, 0x67, 0x67, 0x53]);
  page[5] = flags;
  view.setBigInt64(6, granule, true);
  page[26] = lacing.length;
  page.set(lacing, 27);
  page.set(data, 27 + lacing.length);
  return page;
}

const join_ = (...parts: Uint8Array[]) => Uint8Array.from(parts.flatMap((part) => [...part]));
const filled = (length: number, value: number) => new Uint8Array(length).fill(value);
const tags = buildOpusTags("velka crop");
const headerPages = () =>
  join_(rawPage(2, 0n, [19], buildOpusHead(HEAD)), rawPage(0, 0n, [tags.length], tags));

/** A stream of `count` audio packets of `length` bytes each, on one page per 10 packets. */
function streamOf(count: number, length: number, granulesEach: number) {
  const packets = Array.from({ length: count }, (_, i) => filled(length, i & 0xff));
  return { packets, bytes: writeCroppedOggOpus(packets, HEAD, granulesEach, 7) };
}

function cropError(run: () => unknown): string {
  try {
    run();
  } catch (error) {
    expect(error).toBeInstanceOf(OggOpusCropError);
    expect((error as Error).name).toBe("OggOpusCropError");
    return (error as Error).message;
  }
  throw new Error("did not fail");
}

describe("parseOggOpus", () => {
  it("reads the identification header and joins a packet continued on the next page", () => {
    const stream = join_(
      headerPages(),
      rawPage(0, -1n, [255], filled(255, 1)),
      rawPage(1, 960n, [45, 10], join_(filled(45, 2), filled(10, 3))),
    );
    const parsed = parseOggOpus(stream);
    expect(parsed.opusHead).toEqual(HEAD);
    expect(parsed.lastGranulePos).toBe(960n);
    expect(parsed.packets.map((packet) => [...new Set(packet)])).toEqual([[1, 2], [3]]);
    expect(parsed.packets[0]).toEqual(join_(filled(255, 1), filled(45, 2)));
  });

  it.each([
    ["drops an unfinished packet when the next page is not continued", 0, [[3]]],
    ["passes it on over a continued page without lacing values", 1, [[1, 3]]],
  ])("%s", (_name, middleFlags, expected) => {
    const stream = join_(
      headerPages(),
      rawPage(0, -1n, [255], filled(255, 1)),
      rawPage(middleFlags, -1n, [], new Uint8Array()),
      rawPage(1, 960n, [10], filled(10, 3)),
    );
    expect(parseOggOpus(stream).packets.map((packet) => [...new Set(packet)])).toEqual(expected);
  });

  it("starts a new packet on a continued page with nothing unfinished", () => {
    const stream = join_(headerPages(), rawPage(1, 960n, [10], filled(10, 3)));
    expect(parseOggOpus(stream).packets).toEqual([filled(10, 3)]);
  });

  it("drops a packet still open at the end and ignores a short rest", () => {
    const stream = join_(headerPages(), rawPage(0, 0n, [255], filled(255, 1)), filled(20, 9));
    expect(parseOggOpus(stream)).toMatchObject({ packets: [], lastGranulePos: 0n });
  });

  const valid = join_(headerPages(), rawPage(4, 960n, [10], filled(10, 3)));
  const mp3 = Uint8Array.from([0x49, 0x44, 0x33, 4, 0, 0, ...filled(40, 0)]);
  it.each([
    ["under 4 bytes", valid.subarray(0, 3), "Empty .ogg payload — nothing to crop."],
    ["an MP3 file", mp3, "Input is not an OGG container (missing 'OggS' magic)."],
    [
      "a truncated page",
      valid.subarray(0, valid.length - 4),
      /^Truncated OGG page at offset \d+\.$/,
    ],
    [
      "lacing past the end",
      rawPage(2, 0n, [19, 19], buildOpusHead(HEAD)).subarray(0, 28),
      "Truncated OGG page at offset 0.",
    ],
    [
      "no OpusHead",
      rawPage(2, 0n, [19], filled(19, 0x41)),
      "OGG stream has no OpusHead identification header.",
    ],
    [
      "a short identification header",
      rawPage(2, 0n, [18], buildOpusHead(HEAD).subarray(0, 18)),
      "OGG stream has no OpusHead identification header.",
    ],
    [
      "no packet at all",
      rawPage(2, 0n, [], new Uint8Array()),
      "OGG stream has no OpusHead identification header.",
    ],
  ])("refuses %s", (_name, bytes, message) => {
    expect(cropError(() => parseOggOpus(bytes))).toMatch(message);
  });
});

describe("cropOggOpus selection", () => {
  it.each([
    ["the whole file", 50, 960, 0, 1, [0, 50], 1],
    ["a selection inside one packet", 50, 960, 0.405, 0.41, [20, 21], 0],
    ["an end past the file clamped", 50, 960, 0.5, 99, [25, 50], 0],
    ["a negative start clamped", 50, 960, -3, 0.1, [0, 5], 0],
    ["20 ms steps", 100, 960, 1, 1.5, [50, 75], 0],
    ["60 ms packets", 40, 2880, 0.06, 0.12, [1, 2], 0],
  ])("%s", (_name, count, granules, start, end, [first, last], durationSec) => {
    const { packets, bytes } = streamOf(count, 40, granules);
    const result = cropOggOpus(bytes, start, end, 9);
    const audio = readOggPages(result.bytes).slice(2);
    expect(audio.flatMap((page) => page.packets)).toEqual(packets.slice(first, last));
    expect(result.durationSec).toBe(durationSec);
  });

  it("counts 2880 granules a packet when the last granule position is 0", () => {
    const packets = Array.from({ length: 50 }, (_, i) => filled(40, i));
    const stream = join_(
      headerPages(),
      rawPage(
        4,
        0n,
        packets.map(() => 40),
        join_(...packets),
      ),
    );
    const result = cropOggOpus(stream, 1.2, 2.4);
    const audio = readOggPages(result.bytes).slice(2);
    expect(audio.flatMap((page) => page.packets)).toEqual(packets.slice(20, 40));
    expect(audio.at(-1)?.granulePosition).toBe(20n * 2880n);
  });

  it.each([
    ["0 to 0", streamOf(10, 40, 960).bytes, "The selected range is empty."],
    ["a stream without audio", headerPages(), "The selected range is empty."],
    ["empty input", new Uint8Array(), "Empty .ogg payload — nothing to crop."],
  ])("refuses %s", (_name, bytes, message) => {
    expect(cropError(() => cropOggOpus(bytes, 0, 0))).toBe(message);
  });

  it("leaves its input unchanged", () => {
    const { bytes } = streamOf(20, 300, 960);
    const copy = bytes.slice();
    cropOggOpus(bytes, 0.1, 0.3);
    expect(bytes).toEqual(copy);
  });
});

describe("writing pages", () => {
  it.each([
    [255, [255, 0]],
    [510, [255, 255, 0]],
    [254, [254]],
    [0, [0]],
  ])("laces a %i-byte packet as %j", (length, lacing) => {
    const [page] = readOggPages(buildOggPage([filled(length, 5)], 0n, 1, 0, false, false));
    expect(page.lacing).toEqual(lacing);
    expect(page.packets).toEqual([filled(length, 5)]);
    expect(page.checksumHolds).toBe(true);
  });

  it("refuses a page of more than 255 lacing values", () => {
    expect(cropError(() => buildOggPage([filled(65_025, 0)], 0n, 1, 0, false, false))).toBe(
      "OGG page overflow: 256 segments",
    );
  });

  it.each([
    ["80-byte packets: the lacing limit", 80, 255],
    ["300-byte packets: the byte limit", 300, 103],
    ["255-byte packets: two lacing values each", 255, 121],
  ])("fills pages with %s", (_name, length, perPage) => {
    const packets = Array.from({ length: 400 }, () => filled(length, 1));
    const pages = planAudioPages(packets.length, (index) => packets[index].length);
    expect(pages[0]).toEqual([0, perPage]);
    expect(pages.flatMap(([from, to]) => [from, to]).slice(1, -1)).toEqual(
      pages.slice(1).flatMap(([from]) => [from, from]),
    );
  });

  it("writes the two header pages, counted granules, one serial and the last-page flag", () => {
    const packets = Array.from({ length: 300 }, (_, i) => filled(80, i & 0xff));
    const pages = readOggPages(writeCroppedOggOpus(packets, HEAD, 960, 1234));
    expect(pages.map((page) => [page.headerType, page.granulePosition, page.sequence])).toEqual([
      [2, 0n, 0],
      [0, 0n, 1],
      [0, 255n * 960n, 2],
      [4, 300n * 960n, 3],
    ]);
    expect(pages.every((page) => page.serial === 1234 && page.checksumHolds)).toBe(true);
    expect(parseOggOpus(writeCroppedOggOpus(packets, HEAD, 960)).opusHead).toEqual(HEAD);
    expect(Buffer.from(pages[1].packets[0]).subarray(12, 22).toString()).toBe("velka crop");
  });

  it.each([
    [0, 1],
    [1 - Number.EPSILON, 0xfffffffe],
  ])("draws a serial from 1 to 0xFFFFFFFE (random %d)", (random, serial) => {
    expect(randomOggSerial(() => random)).toBe(serial);
  });
});

describe("crops that Ogg tools accept", () => {
  const folder = mkdtempSync(join(tmpdir(), "velka-crop-"));
  afterAll(() => rmSync(folder, { recursive: true, force: true }));

  function encode(seconds: number, options: string[]): Uint8Array {
    const file = join(folder, "source.ogg");
    execFileSync("ffmpeg", [
      ...["-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi"],
      ...["-i", `sine=frequency=330:sample_rate=48000:duration=${seconds}`],
      ...["-c:a", "libopus", ...options, "-f", "ogg", file],
    ]);
    return new Uint8Array(readFileSync(file));
  }

  /** Checks the file with oggz-validate and opusinfo; answers the played length in ms. */
  function validatedLengthMs(bytes: Uint8Array, name: string): number {
    const path = join(folder, name);
    writeFileSync(path, bytes);
    expect(() => execFileSync("oggz-validate", [path], { stdio: "pipe" })).not.toThrow();
    const info = spawnSync("opusinfo", [path], { encoding: "utf8" });
    const text = info.stdout + info.stderr;
    expect(text).not.toMatch(/error/i);
    const [, minutes, seconds] = /Playback length: (\d+)m:([\d.]+)s/.exec(text) ?? [];
    return (Number(minutes) * 60 + Number(seconds)) * 1000;
  }

  it("cuts a libopus file of 20 ms packets to the packets of the selection", () => {
    const source = encode(8, ["-b:a", "48k"]);
    const parsed = parseOggOpus(source);
    // 8 s of 20 ms packets plus the encoder's last one spread the stream's granules to 958 each.
    expect([parsed.packets.length, granulesPerPacket(parsed)]).toEqual([401, 958]);
    const result = cropOggOpus(source, 2, 5.5);
    const packets = readOggPages(result.bytes)
      .slice(2)
      .flatMap((page) => page.packets);
    expect(packets).toEqual(parsed.packets.slice(100, 276));
    expect(result.durationSec).toBe(3);
    const playedGranules = 176 * 958 - parsed.opusHead.preSkip;
    expect(validatedLengthMs(result.bytes, "cropped.ogg")).toBeCloseTo(playedGranules / 48, 0);
  });

  it("cuts a wrapped device recording at 20 ms steps", () => {
    const encoded = join(folder, "device.opus");
    execFileSync("ffmpeg", [
      ...["-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi"],
      ...["-i", "sine=frequency=440:sample_rate=16000:duration=7"],
      ...["-ac", "1", "-c:a", "libopus", "-b:a", "32k", "-vbr", "off"],
      ...["-frame_duration", "20", "-f", "opus", encoded],
    ]);
    const packets = readOggPages(new Uint8Array(readFileSync(encoded)))
      .slice(2)
      .flatMap((page) => page.packets);
    const wrapped = asrToOgg(Buffer.concat(packets));
    const result = cropOggOpus(wrapped, 1.01, 6.03);
    expect(result.durationSec).toBe(5);
    expect(validatedLengthMs(result.bytes, "device-crop.ogg")).toBeCloseTo(5040, 0);
  });
});
