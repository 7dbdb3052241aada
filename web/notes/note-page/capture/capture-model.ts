// The Capture tab's pure parts: note times as text, the transcript interleaved with markers, the
// utterance playing at a time, and the transcript as copied text.
import { DEFAULT_MARKER_COLOR } from "../../../recording/marker-color";
import type { SpeakerUtterance } from "../speakers/speaker-model";

/** A marker set while recording, as the note page reads `recording_markers`. */
export interface CaptureMarker {
  id: string;
  timestamp_sec: number;
  label?: string | null;
  color?: string | null;
  /** "image" for a picture marker; anything else is a flag. */
  type?: string | null;
  image_url?: string | null;
}

export type DisplayEntry =
  | { kind: "marker"; marker: CaptureMarker }
  | { kind: "utterance"; utterance: SpeakerUtterance; index: number };

/** Whole seconds as "mm:ss", or "hh:mm:ss" from one hour on, each part at least two digits. */
export function formatTimestamp(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds));
  const pad = (value: number) => String(value).padStart(2, "0");
  const hours = Math.floor(whole / 3600);
  const rest = `${pad(Math.floor((whole % 3600) / 60))}:${pad(whole % 60)}`;
  return hours > 0 ? `${pad(hours)}:${rest}` : rest;
}

/** The colour a marker is drawn in: its own, else the default red (an empty one counts as none). */
export const markerColor = (marker: CaptureMarker) => marker.color || DEFAULT_MARKER_COLOR;

/** A marker's time label: its time rounded to the nearest second. */
export const formatMarkerTime = (marker: CaptureMarker) =>
  formatTimestamp(Math.round(marker.timestamp_sec));

export function sortMarkers(markers: readonly CaptureMarker[] | null | undefined): CaptureMarker[] {
  return [...(markers ?? [])].sort((a, b) => a.timestamp_sec - b.timestamp_sec);
}

/** The utterances with the sorted markers between them: a marker stands before the first
 *  utterance starting at or after it; markers past the last start follow the last utterance. None
 *  without utterances. */
export function buildDisplayList(
  utterances: readonly SpeakerUtterance[] | null | undefined,
  sortedMarkers: readonly CaptureMarker[],
): DisplayEntry[] | null {
  if (!utterances || utterances.length === 0) return null;
  const entries: DisplayEntry[] = [];
  let next = 0;
  utterances.forEach((utterance, index) => {
    while (next < sortedMarkers.length && sortedMarkers[next].timestamp_sec <= utterance.start) {
      entries.push({ kind: "marker", marker: sortedMarkers[next++] });
    }
    entries.push({ kind: "utterance", utterance, index });
  });
  while (next < sortedMarkers.length)
    entries.push({ kind: "marker", marker: sortedMarkers[next++] });
  return entries;
}

/** Where utterance `index` stands in the display list: at or after `index`, past the markers
 *  before it; null when it is not there. */
export function utterancePosition(entries: readonly DisplayEntry[], index: number): number | null {
  for (let position = Math.max(0, index); position < entries.length; position++) {
    const entry = entries[position];
    if (entry.kind === "utterance" && entry.index >= index) {
      return entry.index === index ? position : null;
    }
  }
  return null;
}

/** The number of leading values of an ascending array that are at most (`inclusive`) or below
 *  `limit`. */
function countUpTo(values: Float64Array, limit: number, inclusive: boolean): number {
  let low = 0;
  let high = values.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    const value = values[middle];
    if (value < limit || (inclusive && value === limit)) low = middle + 1;
    else high = middle;
  }
  return low;
}

/** Finds the utterance at a time: the first with start ≤ t < end, else the last with start ≤ t,
 *  else the first; none without utterances. For a transcript in time order each look-up is a
 *  binary search, so it does not grow with the transcript's length; the index it searches is
 *  built on the first look-up, so that making a locator costs nothing per utterance. */
export function createUtteranceLocator(
  utterances: readonly SpeakerUtterance[] | null | undefined,
): (t: number) => number | null {
  const list = utterances ?? [];
  if (list.length === 0) return () => null;
  let locate: ((t: number) => number) | undefined;
  return (t) => (locate ??= indexUtterances(list))(t);
}

function indexUtterances(list: readonly SpeakerUtterance[]): (t: number) => number {
  const ordered = list.every((u, i) => i === 0 || list[i - 1].start <= u.start);
  if (!ordered) return (t) => scanForUtterance(list, t);
  const starts = Float64Array.from(list, (u) => u.start);
  // The running largest end: the first index where it passes t is the first utterance ending
  // after t.
  const reach = new Float64Array(list.length);
  list.forEach((u, i) => (reach[i] = Math.max(i > 0 ? reach[i - 1] : -Infinity, u.end)));
  return (t) => {
    const started = countUpTo(starts, t, true) - 1;
    if (started < 0) return 0;
    const endsAfter = countUpTo(reach, t, true);
    return endsAfter <= started ? endsAfter : started;
  };
}

function scanForUtterance(list: readonly SpeakerUtterance[], t: number): number {
  const inside = list.findIndex((u) => u.start <= t && t < u.end);
  if (inside >= 0) return inside;
  for (let i = list.length - 1; i >= 0; i--) if (list[i].start <= t) return i;
  return 0;
}

/** The transcript as copied: "[time] name: text" per utterance (without the name and its colon
 *  when it is empty), joined by blank lines; the plain transcript without utterances; none
 *  without either. */
export function transcriptCopyText(
  utterances: readonly SpeakerUtterance[] | null | undefined,
  displayName: (speaker: string, index: number) => string,
  transcript: string | null | undefined,
): string | null {
  if (utterances && utterances.length > 0) {
    return utterances
      .map((u, index) => {
        const name = displayName(u.speaker ?? "", index);
        return `[${formatTimestamp(u.start)}] ${name ? `${name}: ` : ""}${u.text}`;
      })
      .join("\n\n");
  }
  return transcript || null;
}
