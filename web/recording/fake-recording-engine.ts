// Test support, for Node only: the recording engine's file commands acted out on a real folder.
// Each take is a copy of a fixture WAV; its compression is a copy of the fixture's Ogg file (the
// WAV is then deleted, as the engine does); an import's copy is the fixture's Ogg file too. The
// page tests (jsdom) and the Chromium desktop host answer the bridge's commands from `commands`.
import {
  closeSync,
  copyFileSync,
  existsSync,
  openSync,
  readdirSync,
  readSync,
  rmSync,
  statSync,
} from "node:fs";
import { basename, dirname, extname, join } from "node:path";
import type { RecordingResult } from "./recording-commands";

export interface TakeFixture {
  wav: string;
  ogg: string;
  durationSec: number;
  sampleRate: number;
}

export const FIXTURE_FOLDER = join(__dirname, "..", "test", "fixtures", "take");
/** One second of a 440 Hz tone: a 16 kHz mono WAV and its Ogg Opus file. */
export const TONE_TAKE: TakeFixture = {
  wav: join(FIXTURE_FOLDER, "tone-1s.wav"),
  ogg: join(FIXTURE_FOLDER, "tone-1s.ogg"),
  durationSec: 1,
  sampleRate: 16_000,
};

const NATIVE_READ_LIMIT = 16 * 1024 * 1024;
const TAKE_FILE = /^velka_recording_.*\.(ogg|wav)$/;
const IMPORT_FILE = /^velka_import_.*\.ogg$/;
const CONVERSION_FAILED =
  "Couldn't convert this audio file. It may be corrupt or use an unsupported codec.";

export type EngineCommand = (args: Record<string, unknown>) => unknown;

const stem = (path: string) => basename(path, extname(path));

function sizeOf(path: string): number {
  try {
    return statSync(path).size;
  } catch (error) {
    throw `failed to stat ${path}: ${(error as Error).message}`;
  }
}

/** Up to `length` bytes (at most 16 MiB) from `offset`, as the bridge answers raw bytes; none
 *  when the file cannot be read. */
export function readFileChunk(path: string, offset: number, length: number): ArrayBuffer {
  let fd: number;
  try {
    fd = openSync(path, "r");
  } catch {
    return new ArrayBuffer(0);
  }
  try {
    const buffer = Buffer.alloc(Math.min(length, NATIVE_READ_LIMIT));
    const read = readSync(fd, buffer, 0, buffer.length, offset);
    const answer = new ArrayBuffer(read);
    new Uint8Array(answer).set(buffer.subarray(0, read));
    return answer;
  } finally {
    closeSync(fd);
  }
}

export class FakeRecordingEngine {
  /** The fixture the next take copies. */
  nextTake: TakeFixture;
  private take: { path: string; fixture: TakeFixture } | null = null;
  private stopFailure: string | null = null;
  private count = 0;
  /** The fixture each take's file was made from, by the file's name without extension. */
  private readonly fixtures = new Map<string, TakeFixture>();

  constructor(
    readonly folder: string,
    take: TakeFixture = TONE_TAKE,
  ) {
    this.nextTake = take;
  }

  /** The take files in the folder, by name. */
  takeFiles(): string[] {
    return readdirSync(this.folder)
      .filter((name) => TAKE_FILE.test(name))
      .sort();
  }

  /** The imported copies in the folder, by name. */
  importFiles(): string[] {
    return readdirSync(this.folder)
      .filter((name) => IMPORT_FILE.test(name))
      .sort();
  }

  /** An import's Ogg Opus copy, "velka_import_" + the cleaned-up name + "_" + a count: the next
   *  take's Ogg fixture. The source is only checked to exist. */
  private transcodeImport(source: string) {
    if (!existsSync(source)) throw `${CONVERSION_FAILED}\n\n${source}: No such file or directory`;
    const safeStem = [...stem(source).matchAll(/[\p{L}\p{N}_-]/gu)].slice(0, 48).join("");
    this.count += 1;
    const copy = join(this.folder, `velka_import_${safeStem}_${Date.now()}${this.count}.ogg`);
    copyFileSync(this.nextTake.ogg, copy);
    return { filePath: copy, fileSize: sizeOf(copy), mime: "audio/ogg", extension: "ogg" };
  }

  /** The application ends during the take: the engine finishes its file, no page stops it. */
  finishAtExit(): void {
    this.take = null;
  }

  /** The next stop fails with `message` after ending the take, its file left as it was. */
  failNextStop(message: string): void {
    this.stopFailure = message;
  }

  private requireTake() {
    if (!this.take) throw "Not recording";
    return this.take;
  }

  private compress(path: string): RecordingResult {
    const fixture = this.fixtures.get(stem(path));
    if (!fixture || !existsSync(path)) {
      throw `failed to open WAV: ${path}: No such file or directory`;
    }
    const ogg = join(dirname(path), `${stem(path)}.ogg`);
    copyFileSync(fixture.ogg, ogg);
    rmSync(path);
    return {
      filePath: ogg,
      fileSize: sizeOf(ogg),
      durationSec: fixture.durationSec,
      sampleRate: 48_000,
    };
  }

  /** The take files not being recorded, one per take (its Ogg file before its WAV), as the
   *  engine lists its leftovers. */
  private leftovers() {
    const byStem = new Map<string, string>();
    for (const name of this.takeFiles()) {
      const path = join(this.folder, name);
      if (path === this.take?.path) continue;
      if (!byStem.has(stem(name)) || name.endsWith(".ogg")) byStem.set(stem(name), path);
    }
    return [...byStem.values()].map((filePath) => ({ filePath, fileSize: sizeOf(filePath) }));
  }

  /** The engine's commands as the bridge answers them (a throw is the command's rejection). */
  readonly commands: Record<string, EngineCommand> = {
    start_recording: () => {
      if (this.take) throw "Already recording";
      this.count += 1;
      const path = join(this.folder, `velka_recording_${Date.now()}_${this.count}.wav`);
      copyFileSync(this.nextTake.wav, path);
      this.fixtures.set(stem(path), this.nextTake);
      this.take = { path, fixture: this.nextTake };
      return null;
    },
    stop_recording: () => {
      const { path, fixture } = this.requireTake();
      this.take = null;
      const failure = this.stopFailure;
      this.stopFailure = null;
      if (failure) throw failure;
      return {
        filePath: path,
        durationSec: fixture.durationSec,
        fileSize: sizeOf(path),
        sampleRate: fixture.sampleRate,
      } satisfies RecordingResult;
    },
    recording_take_path: () => this.take?.path ?? null,
    discard_recording: () => {
      if (this.take) rmSync(this.take.path, { force: true });
      this.take = null;
      return null;
    },
    pause_recording: () => (this.requireTake(), null),
    resume_recording: () => (this.requireTake(), null),
    recording_silence_seconds: () => 0,
    set_tray_recording: () => null,
    compress_recording_file_opus: ({ path }) => this.compress(String(path)),
    transcode_import_to_opus: ({ path }) => this.transcodeImport(String(path)),
    recording_file_size: ({ path }) => sizeOf(String(path)),
    read_recording_file_chunk: ({ path, offset, length }) =>
      readFileChunk(String(path), Number(offset), Number(length)),
    cleanup_recording_file: ({ path }) => {
      const file = String(path);
      const sibling = join(
        dirname(file),
        `${stem(file)}.${extname(file) === ".wav" ? "ogg" : "wav"}`,
      );
      rmSync(file, { force: true });
      rmSync(sibling, { force: true });
      return null;
    },
    list_orphaned_recordings: () => this.leftovers(),
  };
}
