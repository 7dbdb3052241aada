// Sending an upload's bytes chunk by chunk with the server's offset as the truth. A PATCH that
// conflicts, names an offset outside its chunk, makes no progress within its limit, or is cut
// short by the network's return leads to a HEAD and a fresh start from the offset the server
// reports; the upload ends only when a HEAD confirms every byte. The next chunk is read while the
// current one is sent.
import { RETRY_DELAYS_MS, TUS_CHUNK_BYTES } from "./constants";
import {
  patchNoProgressMs,
  pause,
  RequestInterrupted,
  RequestStalled,
  wholeSeconds,
} from "./deadlines";
import { ATTEMPTS } from "./fetch-with-retry";
import { watchNetworkReturn, type NetworkReturn } from "./network-return";
import { ReadAhead, type ChunkReader } from "./read-ahead";
import { patchChunk, queryServerOffset, uploadOffset, type TusDialect } from "./tus-exchange";

/** Why the transport asks the server for its offset. */
type Resync = "409" | "a refused offset" | "the last chunk" | "a stall" | "the network's return";

/** The resynchronisations that follow a contradiction between client and server: each must find
 *  the server further along than the one before. */
const CONFLICTS: ReadonlySet<Resync> = new Set(["409", "a refused offset", "the last chunk"]);

const RETURN_WORDS: Record<NetworkReturn, string> = {
  online: "back online",
  wake: "woke from sleep",
};

class ChunkSender {
  private offset = 0;
  /** PATCH overruns since the server last acknowledged a byte. */
  private stalls = 0;
  /** The last resynchronisation's cause while no PATCH has been accepted since. */
  private resynced: Resync | null = null;
  /** The offset the last conflict's HEAD reported. */
  private lastConflictOffset = -1;
  private interruption = new AbortController();
  private readonly chunks: ReadAhead;

  constructor(
    private readonly uploadUrl: string,
    private readonly total: number,
    readChunk: ChunkReader,
    private readonly dialect: TusDialect,
    private readonly onProgress?: (fraction: number) => void,
  ) {
    this.chunks = new ReadAhead(readChunk, total);
  }

  /** Ends the PATCH or wait in progress at once; the next one starts with a HEAD. */
  interrupt(why: NetworkReturn): void {
    this.interruption.abort(new RequestInterrupted(why));
  }

  async run(): Promise<void> {
    for (;;) {
      if (this.offset < this.total) await this.sendChunk();
      // A HEAD set the offset: the server holds every byte.
      else if (this.resynced !== null) return;
      else await this.resync("the last chunk");
    }
  }

  private async sendChunk(): Promise<void> {
    const { offset, total, dialect } = this;
    const end = Math.min(offset + TUS_CHUNK_BYTES, total);
    const chunk = await this.chunks.take(offset, end - offset);
    const afterConflict = this.resynced !== null && CONFLICTS.has(this.resynced);
    const label = this.resynced === null ? dialect.patch(offset) : dialect.resync(offset);
    const limitMs = patchNoProgressMs(end - offset);
    let response: Response;
    try {
      response = await patchChunk(this.uploadUrl, offset, chunk, label, {
        deadlineMs: limitMs,
        overrunEndsCall: true,
        interrupt: this.interruption.signal,
      });
    } catch (error) {
      if (error instanceof RequestInterrupted) return this.afterInterruption(error);
      if (error instanceof RequestStalled) return this.afterStall(limitMs);
      throw error;
    }
    if (response.status === 409 && !afterConflict) {
      await response.body?.cancel();
      console.warn(dialect.conflict(offset));
      return this.resync("409");
    }
    if (response.status !== 204) {
      const body = await response.text();
      console.error(dialect.chunkFailure(offset, total, response.status, body));
      throw new Error(`TUS chunk failed at offset ${offset} (${response.status}): ${body}`);
    }
    const acknowledged = uploadOffset(response) ?? end;
    if (acknowledged <= offset || acknowledged > end) {
      const text = `TUS offset conflict: the PATCH at offset ${offset} was answered with Upload-Offset ${acknowledged}, outside the chunk that ends at ${end}`;
      if (afterConflict) throw new Error(text);
      console.warn(`[tus] ${text}; resynchronising`);
      return this.resync("a refused offset");
    }
    this.offset = acknowledged;
    this.stalls = 0;
    this.resynced = null;
    this.onProgress?.(acknowledged / total);
  }

  private async afterStall(limitMs: number): Promise<void> {
    this.stalls += 1;
    if (this.stalls === ATTEMPTS)
      throw new RequestStalled(this.dialect.patch(this.offset), limitMs);
    console.warn(`[tus] PATCH made no progress for ${wholeSeconds(limitMs)} s; resynchronising`);
    try {
      await pause(RETRY_DELAYS_MS[this.stalls - 1], this.interruption.signal);
    } catch (error) {
      if (!(error instanceof RequestInterrupted)) throw error;
      this.interruption = new AbortController();
    }
    const stalledAt = this.offset;
    await this.resync("a stall");
    if (this.offset > stalledAt) this.stalls = 0;
  }

  private async afterInterruption(interrupted: RequestInterrupted): Promise<void> {
    console.warn(`[tus] ${RETURN_WORDS[interrupted.why]}; resynchronising`);
    this.interruption = new AbortController();
    await this.resync("the network's return");
  }

  /** Moves the offset to the server's. A conflict whose HEAD finds the server no further than
   *  the previous conflict's fails: the server contradicts itself. */
  private async resync(cause: Resync): Promise<void> {
    const serverOffset = await queryServerOffset(this.uploadUrl, this.dialect);
    if (serverOffset === null) {
      throw new Error(`TUS session lost after ${cause} at offset ${this.offset}; restart upload`);
    }
    if (CONFLICTS.has(cause)) {
      if (serverOffset <= this.lastConflictOffset) {
        throw new Error(
          `TUS offset conflict: the server stays at offset ${serverOffset} after ${cause}`,
        );
      }
      this.lastConflictOffset = serverOffset;
    }
    const next = Math.min(serverOffset, this.total);
    if (cause === "the last chunk" && next < this.total) {
      console.warn(`[tus] HEAD reports ${next} of ${this.total} bytes; sending again from there`);
    }
    if (next !== this.offset) this.onProgress?.(next / this.total);
    this.offset = next;
    this.resynced = cause;
  }
}

/** Sends the bytes from offset 0 to `total` one confirmed chunk at a time, resynchronising with
 *  the server after a conflict, a stall or the network's return, and confirms the whole upload
 *  by HEAD. `onProgress` hears the confirmed fraction whenever it changes. */
export async function sendChunks(
  uploadUrl: string,
  total: number,
  readChunk: ChunkReader,
  dialect: TusDialect,
  onProgress?: (fraction: number) => void,
): Promise<void> {
  const sender = new ChunkSender(uploadUrl, total, readChunk, dialect, onProgress);
  const stopWatching = watchNetworkReturn((why) => sender.interrupt(why));
  try {
    await sender.run();
  } finally {
    stopWatching();
  }
}
