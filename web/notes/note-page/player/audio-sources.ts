// Where a note's audio plays from: signed addresses of the stored recordings, device audio wrapped
// into Ogg Opus behind an object URL, and the parts of a merged note with their offsets.
import { serviceClient } from "../../../platform/service/client";
import type { FeedAudioFile } from "../../list/feed-types";
import {
  fetchNoteAudioBytes,
  type AudioFetchTexts,
  isAsrAudio,
  noteAudioObjectPath,
  SIGNED_AUDIO_SECONDS,
} from "../../audio/note-audio";
import { OGG_OPUS_TYPE } from "../../audio/ogg-opus";
import { AUDIO_BUCKET } from "../../services/note-deletion";

export const PLAYBACK_URL_FAILED = "Could not create audio playback URL.";
export const SEGMENT_AUDIO_FAILED = "Some device audio could not be prepared for playback.";
export const SINGLE_AUDIO_FAILED = "Device audio could not be prepared for playback.";

/** The texts of preparing device audio for playing. */
const PLAYBACK_TEXTS: AudioFetchTexts = {
  noUrl: PLAYBACK_URL_FAILED,
  downloadFailed: (status) => `Could not download ASR audio (${status}).`,
};

/** One playable recording of a merged note. */
export interface AudioSegment {
  id: string;
  /** "Recording " and its number among the recordings kept for playing. */
  label: string;
  url: string;
  durationSec: number | null;
}

/** What the audio of a note needs of its record. */
export interface NoteAudioSource {
  id: string;
  audio_file_ids?: readonly string[] | null;
  audio_files?: FeedAudioFile | null;
}

export interface PreparedAudio {
  /** The playback address of a single recording. */
  url: string | null;
  /** Its length as recorded. */
  durationSec: number | null;
  /** The parts of a merged note, when more than one can play. */
  segments: AudioSegment[];
  error: string | null;
}

const usable = (audio: FeedAudioFile | null | undefined): audio is FeedAudioFile =>
  Boolean(audio?.storage_path) && !audio?.audio_deleted;

/** The address the player plays: a signed address, or for device audio an object URL of the
 *  wrapped stream, added to `objectUrls` for the page to release. */
export async function resolvePlaybackUrl(
  audio: FeedAudioFile,
  objectUrls: Set<string>,
): Promise<string> {
  if (isAsrAudio(audio)) {
    const bytes = await fetchNoteAudioBytes(audio, PLAYBACK_TEXTS);
    const url = URL.createObjectURL(
      new Blob([bytes as Uint8Array<ArrayBuffer>], { type: OGG_OPUS_TYPE }),
    );
    objectUrls.add(url);
    return url;
  }
  const { data, error } = await serviceClient.storage
    .from(AUDIO_BUCKET)
    .createSignedUrl(noteAudioObjectPath(audio), SIGNED_AUDIO_SECONDS);
  if (error || !data?.signedUrl) throw new Error(error?.message || PLAYBACK_URL_FAILED);
  return data.signedUrl;
}

/** Revokes every object URL of the set and empties it. */
export function releaseObjectUrls(objectUrls: Set<string>): void {
  for (const url of objectUrls) URL.revokeObjectURL(url);
  objectUrls.clear();
}

async function mergedRows(ids: readonly string[]): Promise<FeedAudioFile[]> {
  const { data } = await serviceClient
    .from("audio_files")
    .select("*")
    .in("id", [...ids]);
  const byId = new Map((data ?? []).map((row: FeedAudioFile) => [row.id, row]));
  return ids.flatMap((id) => byId.get(id) ?? []).filter(usable);
}

/** Prepares a note's audio for playing. A merged note of which only one recording can play is
 *  played as that single recording. */
export async function prepareNoteAudio(
  note: NoteAudioSource,
  objectUrls: Set<string>,
): Promise<PreparedAudio> {
  const ids = note.audio_file_ids ?? [];
  if (ids.length > 1) {
    const rows = await mergedRows(ids);
    const resolved = await Promise.allSettled(
      rows.map((row) => resolvePlaybackUrl(row, objectUrls)),
    );
    const segments: AudioSegment[] = [];
    let error: string | null = null;
    resolved.forEach((result, index) => {
      if (result.status === "rejected") {
        console.warn("[note] failed to resolve audio segment:", result.reason);
        error = SEGMENT_AUDIO_FAILED;
        return;
      }
      const row = rows[index];
      segments.push({
        id: row.id ?? "",
        label: `Recording ${index + 1}`,
        url: result.value,
        durationSec: row.duration_sec ?? null,
      });
    });
    if (segments.length === 1) {
      const [only] = segments;
      return { url: only.url, durationSec: only.durationSec, segments: [], error };
    }
    return { url: null, durationSec: null, segments, error };
  }
  const audio = note.audio_files;
  if (!usable(audio)) return { url: null, durationSec: null, segments: [], error: null };
  try {
    const url = await resolvePlaybackUrl(audio, objectUrls);
    return { url, durationSec: audio.duration_sec ?? null, segments: [], error: null };
  } catch (error) {
    console.warn("[note] failed to resolve audio:", error);
    return { url: null, durationSec: null, segments: [], error: SINGLE_AUDIO_FAILED };
  }
}

/** Where each part starts within the note: 0, then each part's predecessor's length added (an
 *  unknown length adds 0). */
export function segmentOffsets(segments: readonly Pick<AudioSegment, "durationSec">[]): number[] {
  const offsets: number[] = [];
  let offset = 0;
  for (const segment of segments) {
    offsets.push(offset);
    offset += segment.durationSec ?? 0;
  }
  return offsets;
}

/** The part that plays time t of the note (the last starting at or before it) and the time within
 *  it, never below 0. */
export function locateNoteTime(t: number, offsets: readonly number[]) {
  let index = 0;
  for (let i = 0; i < offsets.length; i++) if (offsets[i] <= t) index = i;
  return { index, local: Math.max(0, t - (offsets[index] ?? 0)) };
}
