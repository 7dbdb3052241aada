// Cutting a stretch out of an Ogg Opus stream at packet boundaries, without decoding: the packets
// that overlap the selection are copied into a fresh stream with new headers and granule positions.
import {
  buildOpusHead,
  buildOpusTags,
  concatBytes,
  OGG_HEADER_BEGIN,
  OGG_HEADER_END,
  OGG_MAX_SEGMENTS,
  oggPageChecksum,
  type OpusHeadInfo,
} from "./ogg-opus";

export type { OpusHeadInfo };

export const OPUS_GRANULE_RATE = 48000;
export const DEFAULT_GRANULES_PER_PACKET = 2880;
export const PAGE_FLUSH_BYTES = 30 * 1024;
export const MAX_PAGE_SEGMENTS = OGG_MAX_SEGMENTS;
export const CROP_VENDOR = "velka crop";

export const CROP_EMPTY_INPUT = "Empty .ogg payload — nothing to crop.";
export const CROP_NOT_OGG = "Input is not an OGG container (missing 'OggS' magic).";
export const CROP_NO_OPUS_HEAD = "OGG stream has no OpusHead identification header.";
export const CROP_EMPTY_RANGE = "The selected range is empty.";

const PAGE_HEADER_BYTES = 27;
const CONTINUED_PACKET = 0x01;
const OPUS_HEAD_BYTES = 19;
const MAX_SERIAL = 0xfffffffe;

export class OggOpusCropError extends Error {
  override name = "OggOpusCropError";
}

export interface ParsedOggOpus {
  opusHead: OpusHeadInfo;
  /** The audio packets in stream order (every packet after the two headers). */
  packets: Uint8Array[];
  /** The last granule position of the stream that is not negative; 0 without one. */
  lastGranulePos: bigint;
}

export interface CropResult {
  bytes: Uint8Array;
  /** Whole seconds, rounded down. */
  durationSec: number;
}

const truncated = (offset: number) =>
  new OggOpusCropError(`Truncated OGG page at offset ${offset}.`);

function readOpusHead(packet: Uint8Array): OpusHeadInfo {
  const looksLikeHead =
    packet.length >= OPUS_HEAD_BYTES &&
    packet[0] === 0x4f /* O */ &&
    packet[1] === 0x70 /* p */ &&
    packet[4] === 0x48; /* H */
  if (!looksLikeHead) throw new OggOpusCropError(CROP_NO_OPUS_HEAD);
  const view = new DataView(packet.buffer, packet.byteOffset, packet.byteLength);
  return {
    channels: view.getUint8(9),
    preSkip: view.getUint16(10, true),
    inputRate: view.getUint32(12, true),
  };
}

function hasCapturePattern(bytes: Uint8Array, offset: number): boolean {
  return (
    bytes[offset] === 0x4f &&
    bytes[offset + 1] === 0x67 &&
    bytes[offset + 2] === 0x67 &&
    bytes[offset + 3] === 0x53
  );
}

/** An audio packet found by the reader: bytes `start` to `end` of the input, or, for one that
 *  spans pages, its pieces joined. */
type PacketSink = (start: number, end: number, joined: Uint8Array | null) => void;

/** Reads the pages of an Ogg Opus stream, handing every audio packet to `sink`; answers the
 *  identification header and the last granule position. Page checksums are not checked. */
function readOggOpus(
  bytes: Uint8Array,
  sink: PacketSink,
): Pick<ParsedOggOpus, "opusHead" | "lastGranulePos"> {
  if (bytes.length < 4) throw new OggOpusCropError(CROP_EMPTY_INPUT);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let opusHead: OpusHeadInfo | null = null;
  let completed = 0;
  let lastGranulePos = 0n;
  let open: Uint8Array[] = [];

  const complete = (start: number, end: number, joined: Uint8Array | null) => {
    if (completed === 0) opusHead = readOpusHead(joined ?? bytes.subarray(start, end));
    else if (completed > 1) sink(start, end, joined);
    completed++;
  };

  for (let offset = 0; offset + PAGE_HEADER_BYTES <= bytes.length;) {
    if (!hasCapturePattern(bytes, offset)) throw new OggOpusCropError(CROP_NOT_OGG);
    const continued = (bytes[offset + 5] & CONTINUED_PACKET) !== 0;
    const segments = bytes[offset + 26];
    let data = offset + PAGE_HEADER_BYTES + segments;
    if (data > bytes.length) throw truncated(offset);
    if (!continued) open = [];
    const lacingStart = offset + PAGE_HEADER_BYTES;
    let packetStart = data;
    for (let s = 0; s < segments; s++) {
      const lacing = bytes[lacingStart + s];
      if (data + lacing > bytes.length) throw truncated(offset);
      data += lacing;
      if (lacing < 255) {
        if (open.length === 0) complete(packetStart, data, null);
        else complete(0, 0, concatBytes([...open, bytes.subarray(packetStart, data)]));
        open = [];
        packetStart = data;
      }
    }
    if (packetStart < data) open.push(bytes.subarray(packetStart, data));
    const granule = view.getBigInt64(offset + 6, true);
    if (granule >= 0n) lastGranulePos = granule;
    offset = data;
  }
  if (!opusHead) throw new OggOpusCropError(CROP_NO_OPUS_HEAD);
  return { opusHead, lastGranulePos };
}

/** Reads the identification header and the audio packets of an Ogg Opus stream; page checksums are
 *  not checked. Packets of one page are views of the input; packets across pages are copies. */
export function parseOggOpus(bytes: Uint8Array): ParsedOggOpus {
  const packets: Uint8Array[] = [];
  const read = readOggOpus(bytes, (start, end, joined) =>
    packets.push(joined ?? bytes.subarray(start, end)),
  );
  return { ...read, packets };
}

/** Packets known by their place in the input, so that a long stream needs no object per packet:
 *  numbers grow in typed arrays; only packets that span pages are kept as copies. */
class PacketRanges {
  count = 0;
  private starts: Float64Array<ArrayBuffer> = new Float64Array(1024);
  private ends: Float64Array<ArrayBuffer> = new Float64Array(1024);
  private readonly joined = new Map<number, Uint8Array>();

  constructor(private readonly bytes: Uint8Array) {}

  readonly add: PacketSink = (start, end, joined) => {
    if (this.count === this.starts.length) {
      this.starts = grown(this.starts);
      this.ends = grown(this.ends);
    }
    if (joined) this.joined.set(this.count, joined);
    this.starts[this.count] = start;
    this.ends[this.count] = end;
    this.count++;
  };

  length(index: number): number {
    return this.joined.get(index)?.length ?? this.ends[index] - this.starts[index];
  }

  packet(index: number): Uint8Array {
    return this.joined.get(index) ?? this.bytes.subarray(this.starts[index], this.ends[index]);
  }
}

function grown(values: Float64Array<ArrayBuffer>): Float64Array<ArrayBuffer> {
  const larger = new Float64Array(values.length * 2);
  larger.set(values);
  return larger;
}

/** The granules each packet is taken to hold: the stream's last granule position spread evenly
 *  over its packets, or 2880 (60 ms) when that tells nothing. */
export function granulesPerPacket(
  parsed: Pick<ParsedOggOpus, "lastGranulePos"> & { packets: { length: number } },
): number {
  if (parsed.lastGranulePos <= 0n || parsed.packets.length === 0) {
    return DEFAULT_GRANULES_PER_PACKET;
  }
  const spread = Math.round(Number(parsed.lastGranulePos) / parsed.packets.length);
  return spread > 0 ? spread : DEFAULT_GRANULES_PER_PACKET;
}

const clamp = (value: number, low: number, high: number) => Math.min(Math.max(value, low), high);

/** The packets `[first, end)` that overlap the selection from `startSec` to `endSec`. */
export function selectCropPackets(
  packetCount: number,
  granules: number,
  startSec: number,
  endSec: number,
): { first: number; end: number } {
  const totalSec = (packetCount * granules) / OPUS_GRANULE_RATE;
  const start = clamp(startSec, 0, totalSec);
  const end = clamp(endSec, start, totalSec);
  const first = clamp(Math.floor((start * OPUS_GRANULE_RATE) / granules), 0, packetCount);
  const last = clamp(Math.ceil((end * OPUS_GRANULE_RATE) / granules), first, packetCount);
  if (last <= first) throw new OggOpusCropError(CROP_EMPTY_RANGE);
  return { first, end: last };
}

/** A new Ogg Opus file holding the packets overlapping `startSec` to `endSec` of `bytes`. */
export function cropOggOpus(
  bytes: Uint8Array,
  startSec: number,
  endSec: number,
  serial?: number,
): CropResult {
  if (bytes.length === 0) throw new OggOpusCropError(CROP_EMPTY_INPUT);
  const ranges = new PacketRanges(bytes);
  const { opusHead, lastGranulePos } = readOggOpus(bytes, ranges.add);
  if (ranges.count === 0) throw new OggOpusCropError(CROP_EMPTY_RANGE);
  const granules = granulesPerPacket({ lastGranulePos, packets: { length: ranges.count } });
  const { first, end } = selectCropPackets(ranges.count, granules, startSec, endSec);
  const chosen: PacketList = {
    count: end - first,
    length: (index) => ranges.length(first + index),
    packet: (index) => ranges.packet(first + index),
  };
  return {
    bytes: writePackets(chosen, opusHead, granules, serial ?? randomOggSerial()),
    durationSec: Math.max(0, Math.floor((chosen.count * granules) / OPUS_GRANULE_RATE)),
  };
}

/** A stream serial number from 1 to 0xFFFFFFFE. */
export function randomOggSerial(random: () => number = Math.random): number {
  return 1 + Math.floor(random() * MAX_SERIAL);
}

/** The lacing values of a packet of `length` bytes: one 255 per full 255 bytes, then the rest. */
const lacingValues = (length: number) => Math.floor(length / 255) + 1;

function pageLength(packets: readonly Uint8Array[]): number {
  let length = PAGE_HEADER_BYTES;
  for (const packet of packets) length += lacingValues(packet.length) + packet.length;
  return length;
}

interface PageFields {
  granulePosition: bigint;
  serial: number;
  sequence: number;
  first: boolean;
  last: boolean;
}

/** Writes one page at `offset` of `target` (which must have room for it); answers its length. */
function writePageInto(
  target: Uint8Array,
  offset: number,
  packets: readonly Uint8Array[],
  { granulePosition, serial, sequence, first, last }: PageFields,
): number {
  const segments = packets.reduce((sum, packet) => sum + lacingValues(packet.length), 0);
  if (segments > MAX_PAGE_SEGMENTS) {
    throw new OggOpusCropError(`OGG page overflow: ${segments} segments`);
  }
  const length = pageLength(packets);
  const page = target.subarray(offset, offset + length);
  const view = new DataView(page.buffer, page.byteOffset, length);
  page.set([0x4f, 0x67, 0x67, 0x53], 0);
  page[4] = 0;
  page[5] = (first ? OGG_HEADER_BEGIN : 0) | (last ? OGG_HEADER_END : 0);
  view.setBigInt64(6, granulePosition, true);
  view.setUint32(14, serial, true);
  view.setUint32(18, sequence, true);
  view.setUint32(22, 0, true);
  page[26] = segments;
  let lacing = PAGE_HEADER_BYTES;
  let data = PAGE_HEADER_BYTES + segments;
  for (const packet of packets) {
    for (let n = Math.floor(packet.length / 255); n > 0; n--) page[lacing++] = 255;
    page[lacing++] = packet.length % 255;
    page.set(packet, data);
    data += packet.length;
  }
  view.setUint32(22, oggPageChecksum(page), true);
  return length;
}

/** One Ogg page holding `packets`, each laced whole (255s, then the length mod 255). */
export function buildOggPage(
  packets: readonly Uint8Array[],
  granulePosition: bigint,
  serial: number,
  sequence: number,
  first: boolean,
  last: boolean,
): Uint8Array {
  const page = new Uint8Array(pageLength(packets));
  writePageInto(page, 0, packets, { granulePosition, serial, sequence, first, last });
  return page;
}

/** How the audio packets fall onto pages: each page's packet range `[from, to)`. A page closes
 *  before a packet that would take it past 255 lacing values, or once it holds 30720 bytes. */
export function planAudioPages(
  count: number,
  lengthOf: (index: number) => number,
): Array<[number, number]> {
  const pages: Array<[number, number]> = [];
  let from = 0;
  let segments = 0;
  let bytes = 0;
  for (let index = 0; index < count; index++) {
    const length = lengthOf(index);
    const needed = lacingValues(length);
    if (index > from && (segments + needed > MAX_PAGE_SEGMENTS || bytes >= PAGE_FLUSH_BYTES)) {
      pages.push([from, index]);
      from = index;
      segments = 0;
      bytes = 0;
    }
    segments += needed;
    bytes += length;
  }
  if (count > from) pages.push([from, count]);
  return pages;
}

/** Packets read one page at a time. */
interface PacketList {
  count: number;
  length(index: number): number;
  packet(index: number): Uint8Array;
}

/** A complete Ogg Opus file: the identification and comment headers on pages of their own, then
 *  the packets, the granule position counting `granules` per packet from 0. */
export function writeCroppedOggOpus(
  packets: readonly Uint8Array[],
  opusHead: OpusHeadInfo,
  granules: number,
  serial: number = randomOggSerial(),
): Uint8Array {
  const list: PacketList = {
    count: packets.length,
    length: (index) => packets[index].length,
    packet: (index) => packets[index],
  };
  return writePackets(list, opusHead, granules, serial);
}

/** Writes the file into one buffer of its final size, taking the packets a page at a time. */
function writePackets(
  packets: PacketList,
  opusHead: OpusHeadInfo,
  granules: number,
  serial: number,
): Uint8Array {
  const headers = [[buildOpusHead(opusHead)], [buildOpusTags(CROP_VENDOR)]];
  const audio = planAudioPages(packets.count, (index) => packets.length(index));
  let size = headers.reduce((sum, page) => sum + pageLength(page), 0);
  for (let index = 0; index < packets.count; index++) {
    const length = packets.length(index);
    size += lacingValues(length) + length;
  }
  const output = new Uint8Array(size + audio.length * PAGE_HEADER_BYTES);
  const lastSequence = headers.length + audio.length - 1;
  const fields = (sequence: number, granulePosition: bigint) => ({
    granulePosition,
    serial,
    sequence,
    first: sequence === 0,
    last: sequence === lastSequence,
  });
  let offset = 0;
  headers.forEach((page, sequence) => {
    offset += writePageInto(output, offset, page, fields(sequence, 0n));
  });
  audio.forEach(([from, to], index) => {
    const page = Array.from({ length: to - from }, (_, k) => packets.packet(from + k));
    const granulePosition = BigInt(to) * BigInt(granules);
    offset += writePageInto(output, offset, page, fields(headers.length + index, granulePosition));
  });
  return output;
}
