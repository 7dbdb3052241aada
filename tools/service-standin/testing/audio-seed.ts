// Test support: a note with stored audio of one of three kinds, made at test time with ffmpeg:
// an Ogg Opus file from libopus, a device recording kept as raw 80-byte Opus packets (".asr"),
// and an MP3 file.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Standin } from "../server";

export type SeededAudioKind = "ogg" | "asr" | "mp3";

export interface SeededAudioNote {
  noteId: string;
  audioFileId: string;
  /** The record's `storage_path` (for ".asr" audio the object is stored beside it as ".asr"). */
  storagePath: string;
  /** The stored object's bytes. */
  bytes: Buffer;
}

const ENCODINGS: Record<SeededAudioKind, { rate: number; args: string[]; format: string }> = {
  ogg: { rate: 48000, args: ["-c:a", "libopus", "-b:a", "32k"], format: "ogg" },
  asr: {
    rate: 16000,
    args: ["-ac", "1", "-c:a", "libopus", "-b:a", "32k", "-vbr", "off", "-frame_duration", "20"],
    format: "ogg",
  },
  mp3: { rate: 44100, args: ["-c:a", "libmp3lame", "-b:a", "64k"], format: "mp3" },
};

/** The Opus packets of an Ogg stream whose packets each fit one lacing value (as 80-byte CBR
 *  packets do). */
function oggPackets(stream: Buffer): Buffer[] {
  const packets: Buffer[] = [];
  for (let offset = 0; offset < stream.length;) {
    const segments = stream[offset + 26];
    let data = offset + 27 + segments;
    for (let s = 0; s < segments; s++) {
      const length = stream[offset + 27 + s];
      packets.push(stream.subarray(data, data + length));
      data += length;
    }
    offset = data;
  }
  return packets.slice(2);
}

/** A tone of `seconds` encoded as `kind`. */
export function encodeTestAudio(kind: SeededAudioKind, seconds: number): Buffer {
  const folder = mkdtempSync(join(tmpdir(), "velka-seed-audio-"));
  try {
    const { rate, args, format } = ENCODINGS[kind];
    const file = join(folder, `audio.${format}`);
    execFileSync("ffmpeg", [
      ...["-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi"],
      ...["-i", `sine=frequency=440:sample_rate=${rate}:duration=${seconds}`],
      ...args,
      ...["-f", format, file],
    ]);
    const encoded = readFileSync(file);
    return kind === "asr" ? Buffer.concat(oggPackets(encoded)) : encoded;
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

/** Stores audio of `kind` in the user's folder with its `audio_files` record and a ready note. */
export function seedAudioNote(
  standin: Standin,
  userId: string,
  kind: SeededAudioKind,
  seconds = 5,
  note: Record<string, unknown> = {},
): SeededAudioNote {
  const stem = `${userId}/seeded-${kind}-${Date.now()}-${Math.random().toString(36).slice(2)}`;
  const storagePath = kind === "mp3" ? `${stem}.mp3` : `${stem}.ogg`;
  const objectPath = kind === "asr" ? `${stem}.asr` : storagePath;
  const bytes = encodeTestAudio(kind, seconds);
  const mimeType = kind === "mp3" ? "audio/mpeg" : "audio/ogg";
  standin.control.putObject("audio", objectPath, bytes, { contentType: mimeType, owner: userId });
  const [audio] = standin.control.insertRows("audio_files", [
    {
      user_id: userId,
      storage_path: storagePath,
      source: kind === "asr" ? "ble" : "upload",
      duration_sec: seconds,
      file_size_bytes: bytes.length,
      mime_type: mimeType,
    },
  ]);
  const [row] = standin.control.insertRows("notes", [
    {
      user_id: userId,
      status: "ready",
      title: `Seeded ${kind} note`,
      audio_file_id: audio.id,
      audio_file_ids: [audio.id],
      ...note,
    },
  ]);
  return { noteId: String(row.id), audioFileId: String(audio.id), storagePath, bytes };
}
