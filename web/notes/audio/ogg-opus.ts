// Wraps raw ".asr" audio (80-byte Opus packets, no container) into an Ogg Opus stream, and the
// Ogg page checksum that every page writer of the pages shares.

export const ASR_PACKET_BYTES = 80;
export const ASR_PACKET_GRANULES = 960;
export const ASR_INPUT_RATE = 16000;
export const ASR_CHANNELS = 1;
export const OGG_MAX_SEGMENTS = 255;
export const ASR_STREAM_SERIAL = 0x56454c4b;
export const OGG_OPUS_TYPE = "audio/ogg; codecs=opus";

export const OGG_HEADER_BEGIN = 2;
export const OGG_HEADER_END = 4;
const OGG_HEADER_PLAIN = 0;
const OGG_PAGE_HEADER_BYTES = 27;
const OGG_CHECKSUM_OFFSET = 22;
const MAX_SEGMENT_BYTES = 254;
const VENDOR = "velka-desktop";

let checksumTable: Uint32Array | null = null;

function crcTable(): Uint32Array {
  if (checksumTable) return checksumTable;
  const table = new Uint32Array(256);
  for (let i = 0; i < 256; i++) {
    let r = i << 24;
    for (let bit = 0; bit < 8; bit++) r = r & 0x80000000 ? (r << 1) ^ 0x04c11db7 : r << 1;
    table[i] = r >>> 0;
  }
  checksumTable = table;
  return table;
}

/** The Ogg page checksum: CRC-32, polynomial 0x04C11DB7, unreflected, initial 0, no final xor. */
export function oggPageChecksum(bytes: Uint8Array): number {
  const table = crcTable();
  let crc = 0;
  // An indexed loop: iterating the array itself is several times slower on large pages.
  for (let i = 0; i < bytes.length; i++) {
    crc = ((crc << 8) ^ table[((crc >>> 24) & 0xff) ^ bytes[i]]) >>> 0;
  }
  return crc;
}

export interface OggPage {
  packets: readonly Uint8Array[];
  headerType: number;
  granulePosition: bigint;
  sequence: number;
}

/** One page holding each packet in a single segment. */
export function writeOggPage({ packets, headerType, granulePosition, sequence }: OggPage) {
  if (packets.length === 0 || packets.length > OGG_MAX_SEGMENTS) {
    throw new Error(`Invalid OGG segment count: ${packets.length}`);
  }
  const oversized = packets.find((packet) => packet.length > MAX_SEGMENT_BYTES);
  if (oversized) {
    throw new Error(`Packet too large for single-segment OGG page: ${oversized.length}`);
  }
  const dataBytes = packets.reduce((sum, packet) => sum + packet.length, 0);
  const page = new Uint8Array(OGG_PAGE_HEADER_BYTES + packets.length + dataBytes);
  const view = new DataView(page.buffer);
  page.set([0x4f, 0x67, 0x67, 0x53], 0);
  view.setUint8(4, 0);
  view.setUint8(5, headerType);
  view.setBigUint64(6, granulePosition, true);
  view.setUint32(14, ASR_STREAM_SERIAL, true);
  view.setUint32(18, sequence, true);
  view.setUint8(26, packets.length);
  let offset = OGG_PAGE_HEADER_BYTES;
  for (const packet of packets) page[offset++] = packet.length;
  for (const packet of packets) {
    page.set(packet, offset);
    offset += packet.length;
  }
  view.setUint32(OGG_CHECKSUM_OFFSET, oggPageChecksum(page), true);
  return page;
}

/** What an Opus identification header tells: the channels, the pre-skip and the input rate. */
export interface OpusHeadInfo {
  channels: number;
  preSkip: number;
  inputRate: number;
}

function ascii(text: string): Uint8Array {
  return Uint8Array.from(text, (char) => char.charCodeAt(0));
}

/** The 19-byte identification header: version 1, output gain 0, channel mapping family 0. */
export function buildOpusHead({ channels, preSkip, inputRate }: OpusHeadInfo): Uint8Array {
  const head = new Uint8Array(19);
  const view = new DataView(head.buffer);
  head.set(ascii("OpusHead"), 0);
  view.setUint8(8, 1);
  view.setUint8(9, channels);
  view.setUint16(10, preSkip, true);
  view.setUint32(12, inputRate, true);
  view.setInt16(16, 0, true);
  view.setUint8(18, 0);
  return head;
}

/** The comment header with `vendor` and no comments. */
export function buildOpusTags(vendor: string): Uint8Array {
  const vendorBytes = new TextEncoder().encode(vendor);
  const tags = new Uint8Array(8 + 4 + vendorBytes.length + 4);
  const view = new DataView(tags.buffer);
  tags.set(ascii("OpusTags"), 0);
  view.setUint32(8, vendorBytes.length, true);
  tags.set(vendorBytes, 12);
  return tags;
}

/** The parts joined into one array. */
export function concatBytes(parts: readonly Uint8Array[]): Uint8Array {
  const joined = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
  let offset = 0;
  for (const part of parts) {
    joined.set(part, offset);
    offset += part.length;
  }
  return joined;
}

/** The bytes of a complete Ogg Opus stream carrying the ASR packets in order. */
export function asrToOgg(asr: Uint8Array): Uint8Array {
  if (asr.length === 0) throw new Error("ASR audio is empty.");
  if (asr.length % ASR_PACKET_BYTES !== 0) {
    throw new Error(`ASR byte length ${asr.length} is not a multiple of ${ASR_PACKET_BYTES}.`);
  }
  const packetCount = asr.length / ASR_PACKET_BYTES;
  const pages = [
    writeOggPage({
      packets: [buildOpusHead({ channels: ASR_CHANNELS, preSkip: 0, inputRate: ASR_INPUT_RATE })],
      headerType: OGG_HEADER_BEGIN,
      granulePosition: 0n,
      sequence: 0,
    }),
    writeOggPage({
      packets: [buildOpusTags(VENDOR)],
      headerType: OGG_HEADER_PLAIN,
      granulePosition: 0n,
      sequence: 1,
    }),
  ];
  for (let written = 0; written < packetCount;) {
    const onPage = Math.min(OGG_MAX_SEGMENTS, packetCount - written);
    const packets = Array.from({ length: onPage }, (_, k) =>
      asr.subarray((written + k) * ASR_PACKET_BYTES, (written + k + 1) * ASR_PACKET_BYTES),
    );
    written += onPage;
    pages.push(
      writeOggPage({
        packets,
        headerType: written === packetCount ? OGG_HEADER_END : OGG_HEADER_PLAIN,
        granulePosition: BigInt(written * ASR_PACKET_GRANULES),
        sequence: pages.length,
      }),
    );
  }
  return concatBytes(pages);
}

/** `asrToOgg`'s stream as a playable blob. */
export function asrToOggBlob(asr: Uint8Array): Blob {
  return new Blob([asrToOgg(asr) as Uint8Array<ArrayBuffer>], { type: OGG_OPUS_TYPE });
}
