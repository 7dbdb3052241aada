import { describe, expect, it } from "vitest";
import { TUS_CHUNK_BYTES } from "./constants";
import { ReadAhead } from "./read-ahead";

const CHUNK = TUS_CHUNK_BYTES;
const TOTAL = 2 * CHUNK + 100;

/** A reader whose reads are logged as "offset+length" and fail for the offsets in `failing`. */
function loggedReader(failing: number[] = []) {
  const reads: string[] = [];
  const read = async (offset: number, length: number): Promise<BodyInit> => {
    reads.push(`${offset}+${length}`);
    if (failing.includes(offset)) throw new Error(`unreadable at ${offset}`);
    return `bytes ${offset}+${length}`;
  };
  return { reads, read };
}

describe("ReadAhead", () => {
  it("starts the next chunk's read as soon as a chunk is taken, and hands it over", async () => {
    const { reads, read } = loggedReader();
    const chunks = new ReadAhead(read, TOTAL);
    expect(await chunks.take(0, CHUNK)).toBe(`bytes 0+${CHUNK}`);
    expect(reads).toEqual([`0+${CHUNK}`, `${CHUNK}+${CHUNK}`]);
    expect(await chunks.take(CHUNK, CHUNK)).toBe(`bytes ${CHUNK}+${CHUNK}`);
    expect(await chunks.take(2 * CHUNK, 100)).toBe(`bytes ${2 * CHUNK}+100`);
    // The last chunk's end is the total: nothing is read past it.
    expect(reads).toEqual([`0+${CHUNK}`, `${CHUNK}+${CHUNK}`, `${2 * CHUNK}+100`]);
  });

  it("sends a resend at the same offset the chunk it already holds", async () => {
    const { reads, read } = loggedReader();
    const chunks = new ReadAhead(read, TOTAL);
    await chunks.take(0, CHUNK);
    expect(await chunks.take(0, CHUNK)).toBe(`bytes 0+${CHUNK}`);
    await chunks.take(CHUNK, CHUNK);
    expect(reads).toEqual([`0+${CHUNK}`, `${CHUNK}+${CHUNK}`, `${2 * CHUNK}+100`]);
  });

  it("reads afresh where the server moved the offset, and reads ahead from there", async () => {
    const { reads, read } = loggedReader();
    const chunks = new ReadAhead(read, TOTAL);
    await chunks.take(0, CHUNK);
    // The server acknowledged part of the first chunk only.
    expect(await chunks.take(1000, CHUNK)).toBe(`bytes 1000+${CHUNK}`);
    expect(reads).toEqual([
      `0+${CHUNK}`,
      `${CHUNK}+${CHUNK}`,
      `1000+${CHUNK}`,
      // The rest of the file, shorter than a chunk.
      `${CHUNK + 1000}+${CHUNK - 900}`,
    ]);
  });

  it("fails only the take of a chunk whose read failed", async () => {
    const { reads, read } = loggedReader([CHUNK]);
    const chunks = new ReadAhead(read, TOTAL);
    expect(await chunks.take(0, CHUNK)).toBe(`bytes 0+${CHUNK}`);
    // The failed read ahead waits for its take; a resend of the first chunk is unaffected.
    expect(await chunks.take(0, CHUNK)).toBe(`bytes 0+${CHUNK}`);
    await expect(chunks.take(CHUNK, CHUNK)).rejects.toThrow(`unreadable at ${CHUNK}`);
    expect(reads).toEqual([`0+${CHUNK}`, `${CHUNK}+${CHUNK}`]);
  });

  it("drops a failed read ahead that is never taken without an unhandled rejection", async () => {
    const unhandled: unknown[] = [];
    const onUnhandled = (reason: unknown) => unhandled.push(reason);
    process.on("unhandledRejection", onUnhandled);
    try {
      const { read } = loggedReader([CHUNK]);
      const chunks = new ReadAhead(read, TOTAL);
      await chunks.take(0, CHUNK);
      // A HEAD found the server holding everything: the chunk read ahead is not needed.
      await new Promise((resolve) => setTimeout(resolve, 10));
      expect(unhandled).toEqual([]);
    } finally {
      process.off("unhandledRejection", onUnhandled);
    }
  });

  it("reads a failed chunk again when it is taken again", async () => {
    const failing = [0];
    const { reads, read } = loggedReader(failing);
    const chunks = new ReadAhead(read, TOTAL);
    await expect(chunks.take(0, CHUNK)).rejects.toThrow("unreadable at 0");
    failing.pop();
    expect(await chunks.take(0, CHUNK)).toBe(`bytes 0+${CHUNK}`);
    expect(reads.slice(0, 2)).toEqual([`0+${CHUNK}`, `0+${CHUNK}`]);
  });
});
