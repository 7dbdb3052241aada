// Fetching a note's stored audio as playable bytes: raw ".asr" packets come back wrapped in Ogg.
import { serviceClient } from "../../platform/service/client";
import type { FeedAudioFile } from "../list/feed-types";
import { AUDIO_BUCKET, audioPathStem } from "../services/note-deletion";
import { asrToOgg } from "./ogg-opus";

export const SIGNED_AUDIO_SECONDS = 3600;
export const AUDIO_URL_FAILED = "Could not create audio URL.";
export const AUDIO_DOWNLOAD_FAILED = "Could not download audio.";

/** Whether the record holds raw packets from a recording device. */
export function isAsrAudio(audio: Pick<FeedAudioFile, "source">): boolean {
  return audio.source === "ble";
}

/** The stored object of an audio record: for device audio the path with its extension replaced
 *  by ".asr" (appended when the last segment has none; kept when it already is ".asr"). */
export function noteAudioObjectPath(audio: Pick<FeedAudioFile, "storage_path" | "source">) {
  const path = audio.storage_path ?? "";
  if (!isAsrAudio(audio) || /\.asr$/i.test(path)) return path;
  return audioPathStem(path) + ".asr";
}

/** The failure texts of fetching audio: signing gave no address; the download was refused. */
export interface AudioFetchTexts {
  noUrl: string;
  downloadFailed: (status: number) => string;
}

/** The texts of saving or cropping a recording. */
export const DOWNLOAD_TEXTS: AudioFetchTexts = {
  noUrl: AUDIO_URL_FAILED,
  downloadFailed: () => AUDIO_DOWNLOAD_FAILED,
};

/** Signs the record's object for an hour, downloads it and wraps device audio into Ogg Opus.
 *  Rejects with the service's message, else with one of `texts`. */
export async function fetchNoteAudioBytes(
  audio: Pick<FeedAudioFile, "storage_path" | "source">,
  texts: AudioFetchTexts = DOWNLOAD_TEXTS,
): Promise<Uint8Array> {
  const { data, error } = await serviceClient.storage
    .from(AUDIO_BUCKET)
    .createSignedUrl(noteAudioObjectPath(audio), SIGNED_AUDIO_SECONDS);
  if (error || !data?.signedUrl) throw new Error(error?.message || texts.noUrl);
  const response = await fetch(data.signedUrl);
  if (!response.ok) throw new Error(texts.downloadFailed(response.status));
  const bytes = new Uint8Array(await response.arrayBuffer());
  return isAsrAudio(audio) ? asrToOgg(bytes) : bytes;
}
