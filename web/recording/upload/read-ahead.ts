// Reading an upload's chunks one ahead: while a chunk is on its way to the server, the next one is
// read, so that reading and sending overlap. At most two chunks are held: the one taken last (a
// resend at its offset reads nothing again) and the one read ahead.
import { TUS_CHUNK_BYTES } from "./constants";

/** Where the bytes come from: the chunk [offset, offset + length). */
export type ChunkReader = (offset: number, length: number) => Promise<BodyInit>;

interface HeldChunk {
  offset: number;
  length: number;
  bytes: Promise<BodyInit>;
}

export class ReadAhead {
  private taken: HeldChunk | null = null;
  private ahead: HeldChunk | null = null;

  constructor(
    private readonly read: ChunkReader,
    private readonly total: number,
  ) {}

  /** The chunk [offset, offset + length): a held one for that range, or one read now. Once it is
   *  read, the read of the chunk after it begins. A failed read fails the call that takes it;
   *  a chunk read ahead and never taken is dropped, failed or not. */
  async take(offset: number, length: number): Promise<BodyInit> {
    const chunk =
      [this.taken, this.ahead].find((held) => held?.offset === offset && held.length === length) ??
      this.readAt(offset, length);
    this.taken = chunk;
    if (this.ahead === chunk) this.ahead = null;
    let bytes: BodyInit;
    try {
      bytes = await chunk.bytes;
    } catch (error) {
      this.taken = null;
      throw error;
    }
    this.readAheadFrom(offset + length);
    return bytes;
  }

  private readAheadFrom(offset: number): void {
    if (this.ahead?.offset === offset) return;
    this.ahead =
      offset < this.total
        ? this.readAt(offset, Math.min(TUS_CHUNK_BYTES, this.total - offset))
        : null;
  }

  private readAt(offset: number, length: number): HeldChunk {
    const bytes = this.read(offset, length);
    // Whoever takes the chunk hears its failure; one dropped unread must not count as unhandled.
    bytes.catch(() => undefined);
    return { offset, length, bytes };
  }
}
