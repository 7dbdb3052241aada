// Reads Ogg pages back for the tests: header fields, lacing and whether the checksum holds.
import { oggPageChecksum } from "./ogg-opus";

export interface ReadPage {
  headerType: number;
  granulePosition: bigint;
  serial: number;
  sequence: number;
  checksumHolds: boolean;
  lacing: number[];
  packets: Uint8Array[];
}

export function readOggPages(stream: Uint8Array): ReadPage[] {
  const pages: ReadPage[] = [];
  let pending: Uint8Array[] = [];
  for (let offset = 0; offset < stream.length;) {
    const view = new DataView(stream.buffer, stream.byteOffset + offset);
    if (String.fromCharCode(...stream.subarray(offset, offset + 4)) !== "OggS") {
      throw new Error(`no capture pattern at ${offset}`);
    }
    const segments = stream[offset + 26];
    const lacing = Array.from(stream.subarray(offset + 27, offset + 27 + segments));
    const length = 27 + segments + lacing.reduce((sum, value) => sum + value, 0);
    const page = stream.slice(offset, offset + length);
    const stored = new DataView(page.buffer).getUint32(22, true);
    page.fill(0, 22, 26);
    const packets: Uint8Array[] = [];
    let data = offset + 27 + segments;
    for (const value of lacing) {
      pending.push(stream.subarray(data, data + value));
      data += value;
      if (value < 255) {
        packets.push(Uint8Array.from(pending.flatMap((part) => Array.from(part))));
        pending = [];
      }
    }
    pages.push({
      headerType: view.getUint8(5),
      granulePosition: view.getBigUint64(6, true),
      serial: view.getUint32(14, true),
      sequence: view.getUint32(18, true),
      checksumHolds: oggPageChecksum(page) === stored,
      lacing,
      packets,
    });
    offset += length;
  }
  return pages;
}
