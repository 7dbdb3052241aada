// The note as the note page reads it, with its audio file, summaries and recording markers, and
// the rules read from those records: the status shown, the structured transcript, the speaker
// names, whether the transcription may run again, and the open items.
import {
  isFiniteNumber,
  isText,
  isTextOrNone,
  objectShape,
  wellFormedEntries,
  wellFormedFields,
} from "../../platform/record-checks";
import type { Task } from "../actions/task-model";

export type NoteStatus = "pending" | "processing" | "ready" | "failed";

export interface AudioFile {
  id: string;
  storage_path: string;
  duration_sec: number | null;
  audio_deleted: boolean;
  source: string;
}

export interface Note {
  id: string;
  user_id: string;
  title: string | null;
  status: string | null;
  transcript: string | null;
  transcript_json: unknown;
  speaker_labels: unknown;
  audio_file_id: string | null;
  audio_file_ids: string[] | null;
  source_note_id: string | null;
  updated_at?: string;
  audio_files: AudioFile | null;
}

export interface NoteSummary {
  id: string;
  note_id: string;
  title: string | null;
  content: string;
  template_id: string | null;
  created_at: string;
  summary_templates: { id: string; name: string } | null;
}

export interface RecordingMarker {
  id: string;
  note_id: string;
  timestamp_sec: number;
  type: string;
  label: string | null;
  image_storage_path: string | null;
  color: string | null;
  image_url?: string | null;
}

export interface Utterance {
  speaker: string;
  start: number;
  end: number;
  text: string;
}

/** The stored status; an empty or missing one reads as "ready". */
export function noteStatus(note: Pick<Note, "status">): string {
  return note.status ? note.status : "ready";
}

/** The utterances of a structured transcript: an object (not an array) whose `utterances` is an
 *  array; anything else is none. */
export function structuredUtterances(transcriptJson: unknown): Utterance[] | null {
  if (typeof transcriptJson !== "object" || transcriptJson === null) return null;
  if (Array.isArray(transcriptJson)) return null;
  const utterances = (transcriptJson as { utterances?: unknown }).utterances;
  return Array.isArray(utterances) ? (utterances as Utterance[]) : null;
}

/** The stored speaker names; anything but a plain object is an empty map, and a name that is not
 *  a text is dropped and logged under `record`. */
export function speakerLabelMap(value: unknown, record = "notes"): Record<string, string> {
  return wellFormedFields(value, isText, record);
}

/** The note as it enters the page: its speaker names checked once. */
export const checkedNote = <T extends Pick<Note, "id" | "speaker_labels">>(note: T): T => ({
  ...note,
  speaker_labels: speakerLabelMap(note.speaker_labels, `notes ${note.id}`),
});

const isMarker = objectShape<RecordingMarker>({
  id: isText,
  note_id: isText,
  timestamp_sec: isFiniteNumber,
  type: isText,
  label: isTextOrNone,
  image_storage_path: isTextOrNone,
  color: isTextOrNone,
  image_url: isTextOrNone,
});

/** The note's markers of the expected shape; the others are dropped and logged. */
export const checkedMarkers = (rows: unknown, noteId: string): RecordingMarker[] =>
  wellFormedEntries(rows, isMarker, `recording_markers of notes ${noteId}`);

/** The name of utterance `index` of `speaker`: its own name, else the speaker's, else the raw
 *  label; an empty name counts as none. */
export function speakerName(
  labels: Readonly<Record<string, string>>,
  speaker: string,
  index: number,
): string {
  return labels[`${speaker}__${index}`] || labels[speaker] || speaker;
}

/** Whether "Retranscribe" is offered: not while processing, not for a merged note, and only with
 *  the note's audio present. */
export function canRetranscribe(note: Note): boolean {
  if (noteStatus(note) === "processing") return false;
  if ((note.audio_file_ids ?? []).length > 1) return false;
  return Boolean(note.audio_files) && !note.audio_files!.audio_deleted;
}

/** The items still to do: "pending" or "triggered". */
export const openTaskCount = (tasks: readonly Task[]) =>
  tasks.filter((task) => task.status === "pending" || task.status === "triggered").length;

/** The shown summary: the selected one, else the first. */
export function shownSummary(
  summaries: readonly NoteSummary[],
  selectedId: string | null,
): NoteSummary | null {
  return summaries.find((summary) => summary.id === selectedId) ?? summaries[0] ?? null;
}

/** The selection kept over a new list: the old id while it is listed, else the first. */
export function keptSelection(summaries: readonly NoteSummary[], selectedId: string | null) {
  if (selectedId && summaries.some((summary) => summary.id === selectedId)) return selectedId;
  return summaries[0]?.id ?? null;
}
