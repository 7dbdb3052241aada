import { execFileSync, spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import {
  ASR_STREAM_SERIAL,
  asrToOgg,
  asrToOggBlob,
  oggPageChecksum,
  writeOggPage,
} from "./ogg-opus";
import { readOggPages } from "./ogg-test-support";

function asrPackets(count: number): Uint8Array {
  return Uint8Array.from({ length: count * 80 }, (_, i) => (i * 7 + (i >> 8)) & 0xff);
}

describe("oggPageChecksum", () => {
  it.each([
    ["no bytes", [], 0],
    ["one zero byte", [0], 0],
    ["one byte 1", [1], 0x04c11db7],
    ["ASCII 123456789", [..."123456789"].map((c) => c.charCodeAt(0)), 0x89a1897f],
  ])("%s", (_name, bytes, expected) => {
    expect(oggPageChecksum(Uint8Array.from(bytes))).toBe(expected);
  });
});

describe("writeOggPage", () => {
  const page = { headerType: 0, granulePosition: 0n, sequence: 0 };
  it.each([
    [[], "Invalid OGG segment count: 0"],
    [Array.from({ length: 256 }, () => new Uint8Array(1)), "Invalid OGG segment count: 256"],
    [[new Uint8Array(255)], "Packet too large for single-segment OGG page: 255"],
  ])("refuses %#", (packets, message) => {
    expect(() => writeOggPage({ ...page, packets })).toThrow(message);
  });

  it("takes a packet of 254 bytes in one segment", () => {
    const [read] = readOggPages(writeOggPage({ ...page, packets: [new Uint8Array(254)] }));
    expect(read.lacing).toEqual([254]);
    expect(read.checksumHolds).toBe(true);
  });
});

describe("asrToOgg", () => {
  it("writes the identification and comment headers on pages of their own", () => {
    const [head, tags] = readOggPages(asrToOgg(asrPackets(1)));
    expect(head).toMatchObject({ headerType: 2, granulePosition: 0n, sequence: 0 });
    expect(Array.from(head.packets[0])).toEqual([
      ...Buffer.from("OpusHead"),
      1,
      1,
      0,
      0,
      0x80,
      0x3e,
      0,
      0,
      0,
      0,
      0,
    ]);
    expect(tags).toMatchObject({ headerType: 0, granulePosition: 0n, sequence: 1 });
    expect(Buffer.from(tags.packets[0])).toEqual(
      Buffer.concat([
        Buffer.from("OpusTags"),
        Buffer.from([13, 0, 0, 0]),
        Buffer.from("velka-desktop"),
        Buffer.from([0, 0, 0, 0]),
      ]),
    );
  });

  it.each([
    [1, [{ packets: 1, headerType: 4, granulePosition: 960n }]],
    [255, [{ packets: 255, headerType: 4, granulePosition: 244_800n }]],
    [
      256,
      [
        { packets: 255, headerType: 0, granulePosition: 244_800n },
        { packets: 1, headerType: 4, granulePosition: 245_760n },
      ],
    ],
  ])("puts %i packets on audio pages of at most 255", (count, expected) => {
    const asr = asrPackets(count);
    const pages = readOggPages(asrToOgg(asr));
    const audio = pages.slice(2);
    expect(
      audio.map((page) => ({
        packets: page.packets.length,
        headerType: page.headerType,
        granulePosition: page.granulePosition,
      })),
    ).toEqual(expected);
    expect(pages.map((page) => page.sequence)).toEqual(pages.map((_, index) => index));
    expect(pages.every((page) => page.serial === ASR_STREAM_SERIAL && page.checksumHolds)).toBe(
      true,
    );
    expect(Buffer.concat(audio.flatMap((page) => page.packets))).toEqual(Buffer.from(asr));
    expect(audio.every((page) => page.lacing.every((value) => value === 80))).toBe(true);
  });

  it("makes a full page of 255 packets 20,682 bytes long", () => {
    const headerPages = asrToOgg(asrPackets(1)).length - (27 + 1 + 80);
    expect(asrToOgg(asrPackets(255)).length - headerPages).toBe(20_682);
  });

  it.each([
    [0, "ASR audio is empty."],
    [81, "ASR byte length 81 is not a multiple of 80."],
    [79, "ASR byte length 79 is not a multiple of 80."],
  ])("refuses %i bytes", (length, message) => {
    expect(() => asrToOgg(new Uint8Array(length))).toThrow(message);
  });

  it("gives a blob of the stream typed as Ogg Opus", async () => {
    const asr = asrPackets(3);
    const blob = asrToOggBlob(asr);
    expect(blob.type).toBe("audio/ogg; codecs=opus");
    const read = await new Promise<ArrayBuffer>((resolve) => {
      const reader = new FileReader();
      reader.onload = () => resolve(reader.result as ArrayBuffer);
      reader.readAsArrayBuffer(blob);
    });
    expect(new Uint8Array(read)).toEqual(asrToOgg(asr));
  });
});

describe("asrToOgg with real Opus packets", () => {
  const folder = mkdtempSync(join(tmpdir(), "velka-asr-"));
  afterAll(() => rmSync(folder, { recursive: true, force: true }));

  /** 80-byte packets from libopus: hard CBR at 32 kbit/s, 20 ms frames, 16 kHz mono. */
  function encodedPackets(seconds: number): Uint8Array[] {
    const encoded = join(folder, "encoded.opus");
    execFileSync("ffmpeg", [
      ...["-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi"],
      ...["-i", `sine=frequency=440:sample_rate=16000:duration=${seconds}`],
      ...["-ac", "1", "-c:a", "libopus", "-b:a", "32k", "-vbr", "off"],
      ...["-frame_duration", "20", "-f", "opus", encoded],
    ]);
    return readOggPages(new Uint8Array(readFileSync(encoded)))
      .slice(2)
      .flatMap((page) => page.packets);
  }

  it("wraps them into a stream that oggz-validate and opusinfo accept", () => {
    const packets = encodedPackets(6);
    expect(packets.length).toBeGreaterThan(255);
    expect(packets.every((packet) => packet.length === 80)).toBe(true);
    const wrapped = join(folder, "wrapped.ogg");
    writeFileSync(wrapped, asrToOgg(Buffer.concat(packets)));

    expect(() => execFileSync("oggz-validate", [wrapped], { stdio: "pipe" })).not.toThrow();
    // By design the stream has a pre-skip of 0 and pages of 255 packets (5.1 s), which opusinfo
    // warns about (and exits 1 for); any other warning or error fails.
    const opusinfo = spawnSync("opusinfo", [wrapped], { encoding: "utf8" });
    const info = opusinfo.stdout + opusinfo.stderr;
    expect(info.split("\n").filter((line) => /warning|error/i.test(line))).toEqual([
      "WARNING: Implausibly low preskip in Opus stream (1)",
      "\tWARNING: stream 1 has high muxing delay",
    ]);
    expect(info).toContain("Channels: 1");
    expect(info).toContain("Original sample rate: 16000 Hz");
    expect(info).toContain("Packet duration:   20.0ms (max),   20.0ms (avg),   20.0ms (min)");
    expect(info).toContain("Page duration:   5100.0ms (max)");
    const [, minutes, seconds] = /Playback length: (\d+)m:([\d.]+)s/.exec(info) ?? [];
    const playedMs = (Number(minutes) * 60 + Number(seconds)) * 1000;
    expect(Math.abs(playedMs - packets.length * 20)).toBeLessThanOrEqual(1);

    const decoded = spawnSync("ffmpeg", ["-v", "error", "-i", wrapped, "-f", "null", "-"], {
      encoding: "utf8",
    });
    expect([decoded.status, decoded.stderr]).toEqual([0, ""]);
  });
});
